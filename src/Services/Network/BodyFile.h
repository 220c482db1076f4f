#pragma once

#include <QString>

// The file an answer's body is written to as it arrives. It is made anew, readable and writable
// by its owner alone, never through a link nor over a file that exists; and it goes away again
// unless kept: a failed or cut-off transfer leaves nothing behind.
class BodyFile
{
public:
    // Check isOpen(): the file could not be made when it is false.
    explicit BodyFile(QString path);
    ~BodyFile();
    BodyFile(const BodyFile &) = delete;
    BodyFile &operator=(const BodyFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    qint64 size() const { return m_size; }
    // Answers whether every byte reached the file.
    bool append(const char *data, qint64 count);
    // Closes the file and leaves it in place; answers whether it was written whole.
    bool keep();

private:
    QString m_path;
    int m_descriptor = -1;
    qint64 m_size = 0;
};
