/*
 * Turns a fatal signal into a JSON report on disk. install does the preparation: it prunes old
 * reports, takes a snapshot of the loaded modules, renders the fixed JSON parts into a
 * HandlerState and then registers the handler. At the crash the handler joins these parts with the
 * time, signal, thread name and stack frames through a fixed-size buffer, then raises the signal
 * again. The handler can interrupt an allocation or a held lock, so new preparation belongs in
 * install.
 */
#include "Platform/CrashReporter.h"

#include "BuildInfo.h"
#include "Platform/AppInfo.h"
#include "Platform/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Deeper stacks lose their outermost frames.
constexpr int maximumFrames = 128;
constexpr size_t alternateStackSize = 128 * 1024;

// The addresses from start up to but not including end belong to the module. bias is what the
// loader added to the addresses in the module's file, so subtracting it gives an address that can
// be looked up in the file's symbols.
struct LoadedModule
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t bias = 0;
};

// What the handler writes besides the numbers of the moment, made ready at install.
struct HandlerState
{
    std::string pathPrefix;
    // Both starts end inside an open string, so the handler has to write a timestamp and then the
    // closing quote.
    std::string headerStart;
    std::string bodyStart;
    std::string bodyEnd;
    // In the order of the images in bodyEnd, because a frame names its module by index.
    std::vector<LoadedModule> modules;
    void (*beforeWriting)() = nullptr;
};

// Process-wide: a signal handler reaches nothing else, and a crash during exit still finds it.
HandlerState *installedState = nullptr;
// Set by the first thread that gets to reporting and never cleared, so a process writes at most
// one report.
std::atomic_flag reportStarted = ATOMIC_FLAG_INIT;

// Text built without allocating; written to `fd` whenever the buffer fills, or kept (and cut
// short) when there is no file.
class SignalSafeText
{
public:
    explicit SignalSafeText(int fd = -1)
        : m_fd(fd)
    {}
    // A copy would write the same buffered text a second time from its destructor.
    SignalSafeText(const SignalSafeText &) = delete;
    SignalSafeText &operator=(const SignalSafeText &) = delete;
    ~SignalSafeText() { flush(); }

    void append(const char *text, size_t length)
    {
        for (size_t index = 0; index < length; ++index)
            append(text[index]);
    }
    void append(const char *text) { append(text, strlen(text)); }
    void append(const std::string &text) { append(text.data(), text.size()); }
    void append(char character)
    {
        // The last byte stays free for the terminator. Without a file flush empties nothing, so
        // the second test drops what no longer fits.
        if (m_used + 1 >= sizeof(m_buffer))
            flush();
        if (m_used + 1 < sizeof(m_buffer))
            m_buffer[m_used++] = character;
    }

    // The lowest digit is found first, so digits are collected and then written in reverse: 7 in
    // base 10 with at least two digits is collected as 7, 0 and written as 07. A 64-bit value
    // needs at most 20 places in base 10 and 16 in base 16.
    void appendNumber(uint64_t value, unsigned base, int minimumDigits = 1)
    {
        char digits[32];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 || count < minimumDigits);
        while (count > 0)
            append(digits[--count]);
    }

    // Letters, digits and punctuation other than quotes and backslashes; anything else is left
    // out, so the text is valid in a JSON string.
    void appendPlain(const char *text)
    {
        for (; *text != '\0'; ++text) {
            if (*text >= ' ' && *text <= '~' && *text != '"' && *text != '\\')
                append(*text);
        }
    }

    void flush()
    {
        if (m_fd < 0)
            return;
        size_t written = 0;
        // A write may take only part of the buffer, so the loop continues from there. On an error
        // the rest is dropped, which leaves room for later text.
        while (written < m_used) {
            const ssize_t result = ::write(m_fd, m_buffer + written, m_used - written);
            if (result <= 0)
                break;
            written += static_cast<size_t>(result);
        }
        m_used = 0;
    }

    // The pointer is good while the object lives, and the text is terminated only until the next
    // append.
    const char *terminated()
    {
        m_buffer[m_used] = '\0';
        return m_buffer;
    }

private:
    int m_fd;
    char m_buffer[1024] = {};
    size_t m_used = 0;
};

struct CivilTime
{
    int64_t year;
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second;
};

// Days since 1970 to a proleptic Gregorian date, by arithmetic alone (gmtime may lock).
CivilTime civilTime(time_t seconds)
{
    // Rounds down before 1970 too: second -1 gives day -1 and 86,399 seconds into it, which is
    // 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / 86'400 : (seconds - 86'399) / 86'400;
    const int64_t secondsOfDay = seconds - days * 86'400;
    // Moves the origin to 1 March of year 0, so that a leap day is the last day of its year. Eras
    // of 400 years then all have 146,097 days.
    const int64_t shifted = days + 719'468;
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(shifted - era * 146'097);
    // Takes out the leap days passed so far before dividing by 365. For 1 January 1970, shifted is
    // 719,468, the era 4, the day of the era 135,080 and the year of the era 369.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days together, which this line and the next use instead
    // of a table. Day 306 gives index 10 and day 1.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Index 0 is March and index 10 January. January and February belong to the next calendar
    // year, hence the 1 added below: 369 + 1,600 + 1 = 1970.
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    return CivilTime{
        .year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0),
        .month = month,
        .day = day,
        .hour = static_cast<unsigned>(secondsOfDay / 3'600),
        .minute = static_cast<unsigned>(secondsOfDay % 3'600 / 60),
        .second = static_cast<unsigned>(secondsOfDay % 60),
    };
}

// "2026-12-17 14:10:05 +0000", the form of the report's times.
void appendTimestamp(SignalSafeText &text, const CivilTime &time)
{
    text.appendNumber(static_cast<uint64_t>(time.year), 10, 4);
    text.append('-');
    text.appendNumber(time.month, 10, 2);
    text.append('-');
    text.appendNumber(time.day, 10, 2);
    text.append(' ');
    text.appendNumber(time.hour, 10, 2);
    text.append(':');
    text.appendNumber(time.minute, 10, 2);
    text.append(':');
    text.appendNumber(time.second, 10, 2);
    text.append(" +0000");
}

// "2026-12-17-141005", for the file name.
void appendFileStamp(SignalSafeText &text, const CivilTime &time)
{
    text.appendNumber(static_cast<uint64_t>(time.year), 10, 4);
    text.append('-');
    text.appendNumber(time.month, 10, 2);
    text.append('-');
    text.appendNumber(time.day, 10, 2);
    text.append('-');
    text.appendNumber(time.hour, 10, 2);
    text.appendNumber(time.minute, 10, 2);
    text.appendNumber(time.second, 10, 2);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// The program counter saved when the signal arrived. The 0 for other processors makes
// firstReportedFrame keep the whole backtrace.
uintptr_t interruptedInstruction(const void *context)
{
    const auto *user = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(user->uc_mcontext.pc);
#else
    static_cast<void>(user);
    return 0;
#endif
}

// The handler's own frames and the kernel's return trampoline come first in the backtrace; the
// report starts at the interrupted instruction when it can be found.
int firstReportedFrame(void *const *frames, int count, const void *context)
{
    const uintptr_t interrupted = interruptedInstruction(context);
    for (int index = 0; index < count && interrupted != 0; ++index) {
        if (reinterpret_cast<uintptr_t>(frames[index]) == interrupted)
            return index;
    }
    // Without a match the report keeps all frames, the handler's included, rather than none.
    return 0;
}

// Gives -1 for an address outside the snapshot, such as code in a library loaded after install.
int moduleIndex(const HandlerState &state, uintptr_t address)
{
    for (size_t index = 0; index < state.modules.size(); ++index) {
        if (address >= state.modules[index].start && address < state.modules[index].end)
            return static_cast<int>(index);
    }
    return -1;
}

void appendFrames(SignalSafeText &text, const HandlerState &state, const void *context)
{
    void *frames[maximumFrames];
    const int count = backtrace(frames, maximumFrames);
    bool first = true;
    for (int index = firstReportedFrame(frames, count, context); index < count; ++index) {
        const auto address = reinterpret_cast<uintptr_t>(frames[index]);
        const int module = moduleIndex(state, address);
        text.append(first ? "{" : ",{");
        first = false;
        if (module >= 0) {
            text.append("\"imageIndex\":");
            text.appendNumber(static_cast<uint64_t>(module), 10);
            text.append(",\"imageOffset\":");
            // With a bias of 0x5000000, the address 0x5001234 is written as 4660, which is 0x1234.
            text.appendNumber(address - state.modules[static_cast<size_t>(module)].bias, 10);
        } else {
            // Without a module the absolute address takes the offset's place, and the missing
            // imageIndex tells the two apart.
            text.append("\"imageOffset\":");
            text.appendNumber(address, 10);
        }
        text.append('}');
    }
}

// Writes a header line and a body, each made of prepared parts with the values of the moment
// between them. The time is read once, so the file name and both parts agree.
void writeReport(const HandlerState &state, int signal, const siginfo_t *info, const void *context)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = civilTime(now.tv_sec);

    SignalSafeText path;
    path.append(state.pathPrefix);
    appendFileStamp(path, time);
    path.append('-');
    path.appendNumber(static_cast<uint64_t>(getpid()), 10);
    path.append(".ips");
    // O_EXCL keeps an existing file from being overwritten; in that case, as on any other failure
    // to open, no report is written.
    const int fd = ::open(path.terminated(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        // Lives in a block of its own, so that its destructor writes the rest of the buffer before
        // the descriptor is closed.
        SignalSafeText report(fd);
        report.append(state.headerStart);
        appendTimestamp(report, time);
        report.append("\"}\n");
        report.append(state.bodyStart);
        appendTimestamp(report, time);
        report.append("\",\"exception\":{\"type\":\"fatal signal\",\"signal\":\"");
        report.append(signalName(signal));
        report.append("\",\"subtype\":\"");
        // An abort has no faulting address, so its subtype stays empty.
        if (signal != SIGABRT) {
            report.append("at 0x");
            report.appendNumber(reinterpret_cast<uintptr_t>(info->si_addr), 16, 16);
        }
        // Linux thread names take up to 16 bytes with the terminator. They may hold quotes or
        // control characters, hence appendPlain below.
        char threadName[17] = {};
        prctl(PR_GET_NAME, threadName);
        report.append("\"},\"threads\":[{\"triggered\":true,\"queue\":\"");
        report.appendPlain(threadName);
        report.append("\",\"frames\":[");
        appendFrames(report, state, context);
        report.append("]}]");
        report.append(state.bodyEnd);
    }
    ::close(fd);
}

void restoreDefaultActions()
{
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Resets the whole set, since reporting may fault with a different signal from the one being
    // handled.
    for (const int signal : fatalSignals)
        sigaction(signal, &action, nullptr);
}

void handleFatalSignal(int signal, siginfo_t *info, void *context)
{
    // First, so that a fault while reporting ends the process instead of coming back here.
    restoreDefaultActions();
    if (!reportStarted.test_and_set() && installedState != nullptr) {
        if (installedState->beforeWriting != nullptr)
            installedState->beforeWriting();
        writeReport(*installedState, signal, info, context);
    }
    // The signal is blocked while its handler runs, so this one stays pending until the handler
    // returns and then ends the process through the default action.
    raise(signal);
}

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

struct ModuleRecord
{
    LoadedModule range;
    QString path;
};

// Called by dl_iterate_phdr for each loaded object; returning 0 keeps the iteration going. The
// range runs from the lowest to the highest loadable segment, including gaps between them.
int recordModule(dl_phdr_info *info, size_t, void *data)
{
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr) &header = info->dlpi_phdr[index];
        if (header.p_type != PT_LOAD)
            continue;
        start = std::min<uintptr_t>(start, info->dlpi_addr + header.p_vaddr);
        end = std::max<uintptr_t>(end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    if (end == 0)
        return 0;
    // The loader lists the program itself under an empty name, so its path comes from
    // /proc/self/exe.
    const bool isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    static_cast<std::vector<ModuleRecord> *>(data)->push_back(ModuleRecord{
        .range = {start, end, info->dlpi_addr},
        .path = isProgram ? executablePath() : QFile::decodeName(info->dlpi_name),
    });
    return 0;
}

std::vector<ModuleRecord> loadedModules()
{
    std::vector<ModuleRecord> modules;
    dl_iterate_phdr(&recordModule, &modules);
    return modules;
}

std::string compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// `{"a":1}` → `{"a":1,"key":"`, ready for a text value written later.
std::string openedForKey(const QJsonObject &object, const char *key)
{
    std::string text = compactJson(object);
    // Drops the closing brace. The handler supplies it for the header, and bodyEnd for the body.
    text.pop_back();
    // An empty object takes no comma before the key.
    return text + (object.isEmpty() ? "\"" : ",\"") + key + "\":\"";
}

// Must match the form of appendTimestamp, but goes through Qt and allocates, so it is for install
// only.
std::string formattedNow()
{
    return QDateTime::currentDateTimeUtc()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
        .toStdString();
}

// The state stays for the life of the process, so nothing frees it.
HandlerState *makeState(const QString &folder, void (*beforeWriting)())
{
    auto *state = new HandlerState;
    state->pathPrefix = QFile::encodeName(folder + QStringLiteral("/Ondrel-")).toStdString();
    state->headerStart = openedForKey(
        QJsonObject{
            {QStringLiteral("app_name"), QStringLiteral("Ondrel")},
            {QStringLiteral("app_version"), QString::fromUtf8(kOndrelShortVersion)},
            {QStringLiteral("build_version"), QString::fromUtf8(kOndrelBuildNumber)},
            {QStringLiteral("os_version"), AppInfo::osDescription()},
        },
        "timestamp");
    // The launch time recorded is that of install, which is close to the real one only when
    // install runs early.
    state->bodyStart = openedForKey(
        QJsonObject{{QStringLiteral("procLaunch"), QString::fromStdString(formattedNow())}},
        "captureTime");
    QJsonArray images;
    for (const ModuleRecord &module : loadedModules()) {
        // Range and image are added together, so that an index means the same module in both
        // lists.
        state->modules.push_back(module.range);
        images.append(QJsonObject{
            {QStringLiteral("name"), QFileInfo(module.path).fileName()},
            {QStringLiteral("path"), module.path},
        });
    }
    state->bodyEnd =
        ",\"usedImages\":" + QJsonDocument(images).toJson(QJsonDocument::Compact).toStdString() +
        "}\n";
    state->beforeWriting = beforeWriting;
    return state;
}

// A stack for the handler, so that a stack overflow can still be reported; one that is there
// already and big enough is kept.
void ensureAlternateStack()
{
    // Each thread has its own alternate stack; this looks at and sets that of the calling thread.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_size >= alternateStackSize)
        return;
    // Stays mapped after success, because a later signal may switch to it at any time. If the
    // mapping fails, the thread keeps the arrangement it had.
    void *memory = mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = alternateStackSize;
    sigaltstack(&stack, nullptr);
}

bool isReportName(const QFileInfo &info)
{
    return info.fileName().startsWith(QStringLiteral("Ondrel")) &&
           info.suffix() == QStringLiteral("ips") && info.completeSuffix() == info.suffix();
}

} // namespace

bool CrashReporter::install(const QString &folder, void (*beforeWriting)())
{
    // mkpath makes only the parent folders; the folder itself is left to PrivateFolder::prepare,
    // where a result that tests true means failure.
    if (installedState != nullptr || !QDir().mkpath(QFileInfo(folder).path()) ||
        PrivateFolder::prepare(folder))
        return false;
    // Leaves 9 reports, so that one from this run makes 10.
    prune(folder, keptReports - 1);
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void *primer[1];
    backtrace(primer, 1);
    installedState = makeState(folder, beforeWriting);
    ensureAlternateStack();
    struct sigaction action
    {};
    action.sa_sigaction = &handleFatalSignal;
    // SA_SIGINFO hands the handler the fault address and the interrupted context. SA_ONSTACK moves
    // it to the alternate stack, without which it would have no room after a stack overflow.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals)
        sigaction(signal, &action, nullptr);
    return true;
}

void CrashReporter::prune(const QString &folder, int count)
{
    // Sorted by modification time, newest first, so the reports from position count onwards are
    // the ones to remove.
    QFileInfoList reports = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    reports.removeIf([](const QFileInfo &info) { return !isReportName(info); });
    // A negative count is taken as 0 and removes every report.
    for (qsizetype index = std::max(count, 0); index < reports.size(); ++index)
        QFile::remove(reports.at(index).filePath());
}
