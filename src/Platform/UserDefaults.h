#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Small typed preferences kept as one JSON object in a file, rewritten atomically after every set
// by the shared background writer, so a set never waits on the disk. A getter gives no value when
// the key is missing or holds a value of another type.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    // Waits until the last set is on the disk.
    ~UserDefaults() override;

    // $XDG_CONFIG_HOME/Ondrel/defaults.json
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QJsonObject> object(const QString &key) const;
    QJsonValue value(const QString &key) const { return m_values.value(key); }

    void setBoolean(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setReal(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

Q_SIGNALS:
    void valueChanged(const QString &key);
    // On the object's own thread, after a write of the file failed; the values stay in memory.
    void storeFailed(const QString &reason);

private:
    void load();
    void store();
    void storeAndAnnounce(const QString &key);
    QByteArray serialized();
    QByteArray memberText(const QString &key, const QJsonValue &value);

    QString m_filePath;
    QJsonObject m_values;
    // Each member's text as the indented file holds it, kept until its value changes: the whole
    // file is rewritten on every set, and the activity log keeps a large value in its own.
    QHash<QString, QByteArray> m_memberTexts;
};
