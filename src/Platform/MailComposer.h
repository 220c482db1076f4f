#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Hands a message to the member's mail program: xdg-email with an argument list (never a shell)
// when it is installed, else a mailto address through the desktop. Nothing here waits for the
// member to send.
class MailComposer
{
public:
    struct Message
    {
        QString address;
        QString subject;
        QString body;
        std::optional<QString> attachment;
    };

    // Starts a program with its arguments; true when the program took the message.
    using Runner = std::function<bool(const QString &program, const QStringList &arguments)>;
    using Opener = std::function<bool(const QUrl &url)>;

    static inline const QString program = QStringLiteral("xdg-email");
    // The kernel's limit for one argument; a longer address or body cannot be passed on.
    static constexpr qsizetype maximumArgumentLength = 131'072 - 1;
    static constexpr int exitWaitMilliseconds = 2'000;

    // "--subject S --body B [--attach FILE] ADDRESS"; each value one argument, unchanged.
    static QStringList arguments(const Message &message);
    // "mailto:" + address + "?subject=…&body=…", every value byte but the unreserved ones
    // percent-encoded (so "&", "=", "#" and "+" too). Without a body there is no body item.
    static QUrl mailtoUrl(const QString &address, const QString &subject,
                          const std::optional<QString> &body = std::nullopt);
    static QByteArray percentEncoded(const QString &value);

    // Through xdg-email when it is on PATH; false when it is missing, cannot start, fails within
    // two seconds or a value is too long to pass.
    static bool compose(const Message &message, const Runner &runner = runProgram);
    // Through the desktop; false for an address too long to pass or one the desktop refused.
    static bool open(const QUrl &url, const Opener &opener = openWithDesktop);

    static bool runProgram(const QString &program, const QStringList &arguments);
    static bool openWithDesktop(const QUrl &url);
};
