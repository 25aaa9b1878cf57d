// The single-instance guard and start-up, with real processes of the real
// binary on a real X server (run under xvfb-run).
#include "tests/ProgramUnderTest.h"
#include "version/Version.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace varnelo::test;

namespace {

constexpr uid_t kNobody = 65534;
const QString kLockName = QStringLiteral("xxxxxxxxxxx");

// Whether process holds an flock on the file at path, as the kernel lists it;
// looking never takes the lock, which would turn a start away.
bool HoldsLock(const QProcess &process, const QString &path)
{
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pid = QByteArray::number(process.processId());
    const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(info.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == pid &&
            fields[5].endsWith(inode))
            return true;
    }
    return false;
}

// Waits until process holds the lock at path; false if it never does.
bool WaitForLock(QProcess &process, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kGenerousMs) {
        if (HoldsLock(process, path))
            return true;
        if (process.state() != QProcess::Running)
            return false;
        QTest::qWait(20);
    }
    return false;
}

// Whether process holds a socket bound to the abstract name, as the kernel
// lists the names (/proc/net/unix) and the process's descriptors.
bool HoldsAbstractName(const QProcess &process, const QString &name)
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> inodes;
    for (const QByteArray &line : sockets.readAll().split('\n')) {
        // "Num RefCount Protocol Flags Type St Inode Path"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields[7] == '@' + name.toLocal8Bit())
            inodes << "socket:[" + fields[6] + ']';
    }
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(process.processId());
    for (const QString &fd : QDir(descriptors).entryList(QDir::System | QDir::NoDotAndDotDot))
        if (inodes.contains(QFile::symLinkTarget(descriptors + QLatin1Char('/') + fd)
                                .section(QLatin1Char('/'), -1)
                                .toLocal8Bit()))
            return true;
    return false;
}

// Waits until process holds the abstract name; false if it never does.
bool WaitForAbstractName(QProcess &process, const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kGenerousMs) {
        if (HoldsAbstractName(process, name))
            return true;
        if (process.state() != QProcess::Running)
            return false;
        QTest::qWait(20);
    }
    return false;
}

// A process of user nobody that binds the given abstract names (listening on
// them or not) and holds them until it is destroyed.
class AbstractNameSquatter {
public:
    AbstractNameSquatter(const QStringList &names, bool listening)
    {
        std::vector<QByteArray> encoded;
        for (const QString &name : names)
            encoded.push_back(name.toLocal8Bit());
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls that are safe after fork from here on.
            close(ready[0]);
            rlimit descriptors{};
            getrlimit(RLIMIT_NOFILE, &descriptors);
            descriptors.rlim_cur = descriptors.rlim_max;
            setrlimit(RLIMIT_NOFILE, &descriptors);
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(1);
            for (const QByteArray &name : encoded) {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                if (fd < 0 ||
                    bind(fd, reinterpret_cast<const sockaddr *>(&address),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                static_cast<size_t>(name.size()))) != 0 ||
                    (listening && listen(fd, 1) != 0))
                    _exit(1);
            }
            const char done = 1;
            if (write(ready[1], &done, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char done = 0;
        held_ = pid_ > 0 && read(ready[0], &done, 1) == 1;
        close(ready[0]);
    }
    ~AbstractNameSquatter()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    AbstractNameSquatter(const AbstractNameSquatter &) = delete;
    AbstractNameSquatter &operator=(const AbstractNameSquatter &) = delete;

    bool Holds() const { return held_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A copy of the binary that every user can reach, and its folder as a home
// for users that have none.
struct SharedCopy {
    QTemporaryDir dir;
    QString path;
    SharedCopy() : path(dir.path() + QStringLiteral("/varnelo"))
    {
        chmod(dir.path().toLocal8Bit().constData(), 0755);
        QFile::copy(QStringLiteral(VARNELO_BINARY), path);
    }
};

enum class Screen { Offscreen, None };

// The program as user uid, shown offscreen (or on X with no display set),
// without a runtime directory; with umask first when it is not empty.
std::unique_ptr<QProcess> StartAs(uid_t uid, const SharedCopy &copy, const QString &umask = {},
                                  Screen screen = Screen::Offscreen)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (screen == Screen::Offscreen) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    environment.insert(QStringLiteral("HOME"), copy.dir.path());
    QStringList arguments{QStringLiteral("--reuid=%1").arg(uid),
                          QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups")};
    if (!umask.isEmpty())
        arguments << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                  << QStringLiteral("umask %1; exec \"$0\"").arg(umask);
    arguments << copy.path;
    return Start(QString(), environment, QStringLiteral("setpriv"), arguments);
}

// An account made for one test, with a home of its own (0755, its user's),
// removed with its home when the test ends.
class ThrowawayAccount {
public:
    ThrowawayAccount() : name_(QStringLiteral("varnelo-test-%1").arg(getpid()))
    {
        home_.setAutoRemove(false); // userdel removes it
        const QString home = home_.path() + QStringLiteral("/home");
        QProcess add;
        add.start(QStringLiteral("useradd"),
                  {QStringLiteral("--home-dir"), home, QStringLiteral("--create-home"),
                   QStringLiteral("--no-user-group"), QStringLiteral("--gid"),
                   QString::number(kNobody), QStringLiteral("--shell"),
                   QStringLiteral("/usr/sbin/nologin"), name_});
        added_ = add.waitForFinished(kGenerousMs) && add.exitStatus() == QProcess::NormalExit &&
                 add.exitCode() == 0;
        if (const passwd *account = added_ ? getpwnam(name_.toLocal8Bit().constData()) : nullptr)
            uid_ = account->pw_uid;
        chmod(home_.path().toLocal8Bit().constData(), 0755);
        chmod(home.toLocal8Bit().constData(), 0755);
    }
    ~ThrowawayAccount()
    {
        if (added_) {
            QProcess remove; // quietly: the account has no mail spool
            remove.start(QStringLiteral("userdel"), {QStringLiteral("--remove"), name_});
            remove.waitForFinished(kGenerousMs);
        }
        QDir(home_.path()).removeRecursively();
    }
    ThrowawayAccount(const ThrowawayAccount &) = delete;
    ThrowawayAccount &operator=(const ThrowawayAccount &) = delete;

    bool Added() const { return added_ && uid_ != 0; }
    uid_t Uid() const { return uid_; }
    QString Home() const { return home_.path() + QStringLiteral("/home"); }

private:
    QString name_;
    QTemporaryDir home_;
    bool added_ = false;
    uid_t uid_ = 0;
};

// The guard's directory in a home: ~/.cache/xxxxxxxxxxx-<host>, the host
// name's unusual characters made '_'.
QString GuardDirectory(const QString &home)
{
    QString host = QSysInfo::machineHostName();
    for (QChar &character : host)
        if (!(character.isLetterOrNumber() && character.unicode() < 0x80) &&
            character != QLatin1Char('-') && character != QLatin1Char('.') &&
            character != QLatin1Char('_'))
            character = QLatin1Char('_');
    return home + QStringLiteral("/.cache/%1-%2").arg(kLockName, host);
}

// Every path below folder, with its owner and mode, sorted.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath().mid(folder.size()))
                       .arg(info.ownerId())
                       .arg(static_cast<int>(info.permissions()), 0, 16);
    }
    entries.sort();
    return entries;
}

// A user id with no account (so no home directory) whose guard's first name
// nobody holds yet; from this process's id, so that runs side by side differ.
uid_t AccountlessUser()
{
    for (uid_t uid = 3000000 + static_cast<uid_t>(getpid() % 100000) * 16;; ++uid) {
        QFile sockets(QStringLiteral("/proc/net/unix"));
        const QByteArray name = QStringLiteral("@%1-%2").arg(kLockName).arg(uid).toLocal8Bit();
        if (!getpwuid(uid) && sockets.open(QIODevice::ReadOnly) &&
            !sockets.readAll().contains(' ' + name + '\n'))
            return uid;
    }
}

bool SecondStartEndsSilently(std::unique_ptr<QProcess> second)
{
    return second->waitForFinished(kGenerousMs) && second->exitStatus() == QProcess::NormalExit &&
           second->exitCode() == 0 && second->readAllStandardError().isEmpty();
}

} // namespace

// Removes what a test made outside its own temporary folders when the test
// ends, passed or failed; nothing when path is empty.
struct RemovedAtEnd {
    QString path;
    explicit RemovedAtEnd(const QString &made) : path(made) {}
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;
    ~RemovedAtEnd()
    {
        if (!path.isEmpty() && !QFileInfo(path).isSymLink() && QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else if (!path.isEmpty())
            QFile::remove(path);
    }
};

// path, if nothing is there yet: a test that makes it removes it again.
QString IfAbsent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() ? QString() : path;
}

class TestSingleInstance : public QObject {
    Q_OBJECT

    // The $TMPDIR of every program started here; removed with all in it when
    // the tests end, however they end.
    QTemporaryDir temporary;

private slots:
    void initTestCase();
    void secondStartEndsSilently();
    void killedHolderReleasesTheGuard();
    void simultaneousStartsLeaveOne();
    void unusableLockPath_data();
    void unusableLockPath();
    void missingRuntimeDirFindsTheSessionLock();
    void anotherUserRunsBeside();
    void squattedFallback_data();
    void squattedFallback();
    void restrictiveUmask_data();
    void restrictiveUmask();
    void lockModeCannotBeSet();
    void homeKeepsNothingOfTheGuard_data();
    void homeKeepsNothingOfTheGuard();
    void sessionIsTheRuntimeDirectory_data();
    void sessionIsTheRuntimeDirectory();
    void noDisplayEndsWithOneLine_data();
    void noDisplayEndsWithOneLine();
    void windowManagerHints();
};

// A program without a runtime directory gets $TMPDIR/runtime-<user> from Qt, so
// that goes into this test's own folder, not into /tmp.
void TestSingleInstance::initTestCase()
{
    QVERIFY(temporary.isValid());
    // Open to every user the program is started as, like /tmp itself.
    QCOMPARE(chmod(temporary.path().toLocal8Bit().constData(), 01777), 0);
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
}

void TestSingleInstance::secondStartEndsSilently()
{
    RuntimeDir runtime;
    auto first = Start(runtime.path());
    QVERIFY2(WaitForWindow(*first), Ended(*first).constData());

    auto second = Start(runtime.path());
    QVERIFY(second->waitForFinished(kGenerousMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), QByteArray());
    QCOMPARE(second->readAllStandardError(), QByteArray());

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(MainWindows().size(), 1);
    Kill(*first);
}

void TestSingleInstance::killedHolderReleasesTheGuard()
{
    RuntimeDir runtime;
    auto holder = Start(runtime.path());
    QVERIFY2(WaitForWindow(*holder), Ended(*holder).constData());
    ::kill(static_cast<pid_t>(holder->processId()), SIGKILL);
    QVERIFY(holder->waitForFinished(kGenerousMs));

    auto next = Start(runtime.path());
    QVERIFY2(WaitForWindow(*next), Ended(*next).constData());
    Kill(*next);
}

void TestSingleInstance::simultaneousStartsLeaveOne()
{
    RuntimeDir runtime;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 20; ++i)
        starts.push_back(Start(runtime.path()));

    // Nineteen end on their own; the one that holds the guard keeps running.
    auto running = [&starts] {
        return std::count_if(starts.begin(), starts.end(), [](const auto &process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(running() <= 1, kGenerousMs);
    QProcess *survivor = nullptr;
    for (auto &process : starts) {
        if (process->state() != QProcess::NotRunning) {
            survivor = process.get();
            continue;
        }
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QCOMPARE(process->readAllStandardError(), QByteArray());
    }
    QVERIFY(survivor);
    QVERIFY2(WaitForWindow(*survivor), Ended(*survivor).constData());
    QCOMPARE(MainWindows().size(), 1);
    Kill(*survivor);
}

void TestSingleInstance::unusableLockPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("symbolic link") << "symlink"
                                   << "symbolic link";
    QTest::newRow("directory") << "directory"
                               << "directory";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("someone else's file") << "foreign"
                                         << "";
}

// The guard cannot be set up: one line naming the path, exit 1, nothing followed.
void TestSingleInstance::unusableLockPath()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    RuntimeDir runtime;
    const QString lock = runtime.lockPath();
    const QString target = runtime.path() + QStringLiteral("/target");
    const QByteArray lockBytes = lock.toLocal8Bit();
    if (kind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(target, lock));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(lockBytes.constData(), 0600), 0);
    } else {
        if (geteuid() != 0)
            QSKIP("needs root to give the lock file to another user");
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(chown(lockBytes.constData(), 65534, 65534), 0);
    }

    auto program = Start(runtime.path());
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    const QString message = QString::fromLocal8Bit(program->readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY2(message.contains(lock), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(!QFileInfo::exists(target));
}

// Without XDG_RUNTIME_DIR the guard is found in /run/user/<uid>, the usual place.
void TestSingleInstance::missingRuntimeDirFindsTheSessionLock()
{
    const QString session = QStringLiteral("/run/user/%1").arg(geteuid());
    const RemovedAtEnd created(IfAbsent(session));
    if (!created.path.isEmpty()) {
        // Without a login session (a container, a chroot, ssh without logind)
        // the folder is missing, and only root may make it in /run/user.
        if (!QDir().mkpath(session))
            QSKIP(qPrintable(session + QStringLiteral(" is missing (no login session) and this "
                                                      "user cannot make it: needs root")));
        chmod(session.toLocal8Bit().constData(), 0700);
    }
    auto first = Start(session);
    QVERIFY2(WaitForWindow(*first), Ended(*first).constData());
    auto second = Start(QString());
    QVERIFY(second->waitForFinished(kGenerousMs));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    Kill(*first);
}

// Another user's instance does not see this user's guard.
void TestSingleInstance::anotherUserRunsBeside()
{
    if (geteuid() != 0)
        QSKIP("needs root to start a process as another user");
    RuntimeDir runtime;
    auto mine = Start(runtime.path());
    QVERIFY2(WaitForWindow(*mine), Ended(*mine).constData());

    // Without a runtime directory or a home of their own, their guard is the
    // abstract socket name xxxxxxxxxxx-65534.
    // A copy of the binary that the other user can reach, shown offscreen.
    QTemporaryDir shared;
    chmod(shared.path().toLocal8Bit().constData(), 0755);
    const QString copy = shared.path() + QStringLiteral("/varnelo");
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_BINARY), copy));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), shared.path());
    auto theirs = Start(QString(), environment, QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), copy});
    // Running beside mine means still running once it holds its own guard.
    QVERIFY2(WaitForAbstractName(*theirs, QStringLiteral("xxxxxxxxxxx-65534")),
             Ended(*theirs).constData());
    QCOMPARE(mine->state(), QProcess::Running);
    Kill(*theirs);
    Kill(*mine);
}

void TestSingleInstance::squattedFallback_data()
{
    QTest::addColumn<int>("squatted"); // how many names another user holds first
    QTest::addColumn<bool>("listening");
    QTest::newRow("no other user") << 0 << true;
    QTest::newRow("the first name, listening") << 1 << true;
    QTest::newRow("the first 1000 names, listening") << 1000 << true;
    QTest::newRow("the first 1000 names, bound only") << 1000 << false;
}

// A user without a runtime directory or a home holds an abstract socket name,
// which lives in no directory: another user who binds the same name first, or
// the next thousand, only moves the guard to the next free one. Both starts
// of the user find it, nothing is left in /tmp, and it is free again once its
// holder has gone.
void TestSingleInstance::squattedFallback()
{
    QFETCH(int, squatted);
    QFETCH(bool, listening);
    if (geteuid() != 0)
        QSKIP("needs root to act as two users");
    const SharedCopy copy;
    const uid_t victim = AccountlessUser();
    const QString base = QStringLiteral("%1-%2").arg(kLockName).arg(victim);
    QStringList names;
    for (int number = 0; number < squatted; ++number)
        names << (number == 0 ? base : base + QLatin1Char('.') + QString::number(number));
    const AbstractNameSquatter squatter(names, listening);
    QVERIFY(squatter.Holds());
    const QString free = squatted == 0 ? base : base + QLatin1Char('.') + QString::number(squatted);

    auto first = StartAs(victim, copy);
    QVERIFY2(WaitForAbstractName(*first, free), Ended(*first).constData());
    QVERIFY(SecondStartEndsSilently(StartAs(victim, copy)));
    QCOMPARE(first->state(), QProcess::Running);
    Kill(*first);
    auto next = StartAs(victim, copy);
    QVERIFY2(WaitForAbstractName(*next, free), Ended(*next).constData());
    Kill(*next);

    QCOMPARE(::kill(squatter.Pid(), 0), 0);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/") + base));
}

void TestSingleInstance::restrictiveUmask_data()
{
    QTest::addColumn<QString>("umask");
    QTest::addColumn<QString>("left");
    QTest::newRow("first start under umask 0277") << "0277"
                                                  << "";
    QTest::newRow("first start under umask 0077") << "0077"
                                                  << "";
    QTest::newRow("a directory left at 0500") << ""
                                              << "directory";
    QTest::newRow("a lock file left at 0400") << ""
                                              << "lock file";
}

// Whatever the umask at the first start, the directory in the home is 0700 and
// the lock file 0600, so that every later start can use them; a directory or
// lock file of the user's left narrower by an earlier start is mended. The
// user is a throwaway account with a home of its own.
void TestSingleInstance::restrictiveUmask()
{
    QFETCH(QString, umask);
    QFETCH(QString, left);
    if (geteuid() != 0)
        QSKIP("needs root to add an account");
    const SharedCopy copy;
    const ThrowawayAccount account;
    QVERIFY(account.Added());
    const uid_t user = account.Uid();
    const QString directory = GuardDirectory(account.Home());
    const QString lock = directory + QLatin1Char('/') + kLockName;
    const QByteArray directoryBytes = directory.toLocal8Bit();
    const QByteArray lockBytes = lock.toLocal8Bit();
    if (!left.isEmpty()) {
        QVERIFY(QDir().mkpath(directory));
        QCOMPARE(chown(QFileInfo(directory).path().toLocal8Bit().constData(), user, user), 0);
        QCOMPARE(chown(directoryBytes.constData(), user, user), 0);
        if (left == QLatin1String("lock file")) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(chown(lockBytes.constData(), user, user), 0);
            QCOMPARE(chmod(lockBytes.constData(), 0400), 0);
            QCOMPARE(chmod(directoryBytes.constData(), 0700), 0);
        } else {
            QCOMPARE(chmod(directoryBytes.constData(), 0500), 0);
        }
    }

    auto first = StartAs(user, copy, umask);
    QVERIFY2(WaitForLock(*first, lock), Ended(*first).constData());
    struct stat info {};
    QCOMPARE(stat(directoryBytes.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0700u);
    QCOMPARE(stat(lockBytes.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0600u);
    Kill(*first);

    auto later = StartAs(user, copy);
    QVERIFY2(WaitForLock(*later, lock), Ended(*later).constData());
    QVERIFY(SecondStartEndsSilently(StartAs(user, copy, umask)));
    QCOMPARE(later->state(), QProcess::Running);
    Kill(*later);
}

// A lock file whose mode cannot be made 0600 (a file system that refuses
// every change of mode, stood in for by a library loaded first) stops the
// start with one line that names it, rather than leaving it for the next
// start to fail on.
void TestSingleInstance::lockModeCannotBeSet()
{
    RuntimeDir runtime;
    QFile file(runtime.lockPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(chmod(runtime.lockPath().toLocal8Bit().constData(), 0400), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VARNELO_REFUSE_FCHMOD));
    // Loaded before the sanitizer's runtime, where there is one.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    auto program = Start(runtime.path(), environment);
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    const QString message = QString::fromLocal8Bit(program->readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY2(message.contains(runtime.lockPath() + QStringLiteral(": cannot make it 0600: ")),
             qPrintable(message));
    QCOMPARE(MainWindows(program->processId()).size(), 0);
}

void TestSingleInstance::homeKeepsNothingOfTheGuard_data()
{
    QTest::addColumn<QString>("end");      // how the program ends
    QTest::addColumn<bool>("cacheBefore"); // whether ~/.cache held a file before
    QTest::newRow("SIGTERM, no ~/.cache before") << "SIGTERM" << false;
    QTest::newRow("SIGTERM, ~/.cache before") << "SIGTERM" << true;
    QTest::newRow("SIGINT (Ctrl+C)") << "SIGINT" << false;
    QTest::newRow("SIGHUP (the terminal closed)") << "SIGHUP" << false;
    QTest::newRow("no display") << "no display" << false;
    QTest::newRow("SIGKILL leaves it to the next start") << "SIGKILL" << false;
}

// Without a runtime directory the guard is a directory in the home (a chroot,
// a container, ssh without a login manager). Once the program has ended, as a
// user ends it, the home holds what it held before; ~/.cache stays if it was
// there. After SIGKILL, which nothing can catch, the next start takes the
// directory over and removes it when it ends (~/.cache stays). The user is a throwaway account.
void TestSingleInstance::homeKeepsNothingOfTheGuard()
{
    QFETCH(QString, end);
    QFETCH(bool, cacheBefore);
    if (geteuid() != 0)
        QSKIP("needs root to add an account");
    const SharedCopy copy;
    const ThrowawayAccount account;
    QVERIFY(account.Added());
    const uid_t user = account.Uid();
    if (cacheBefore) {
        const QString cache = account.Home() + QStringLiteral("/.cache");
        QVERIFY(QDir().mkdir(cache));
        QFile other(cache + QStringLiteral("/other"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QCOMPARE(chown(cache.toLocal8Bit().constData(), user, kNobody), 0);
        QCOMPARE(chown(other.fileName().toLocal8Bit().constData(), user, kNobody), 0);
    }
    const QStringList before = Tree(account.Home());
    const QString lock = GuardDirectory(account.Home()) + QLatin1Char('/') + kLockName;

    if (end == QLatin1String("no display")) {
        auto program = StartAs(user, copy, {}, Screen::None);
        QVERIFY(program->waitForFinished(kGenerousMs));
        QCOMPARE(program->exitCode(), 1);
    } else {
        auto program = StartAs(user, copy);
        QVERIFY2(WaitForLock(*program, lock), Ended(*program).constData());
        int caught = end == QLatin1String("SIGINT")   ? SIGINT
                     : end == QLatin1String("SIGHUP") ? SIGHUP
                                                      : SIGTERM;
        if (end == QLatin1String("SIGKILL")) {
            ::kill(static_cast<pid_t>(program->processId()), SIGKILL);
            QVERIFY(program->waitForFinished(kGenerousMs));
            QVERIFY(QFileInfo::exists(lock));
            program = StartAs(user, copy);
            QVERIFY2(WaitForLock(*program, lock), Ended(*program).constData());
        }
        // This test's own disposition is the program's: a test started in the
        // background would otherwise hand it an ignored SIGINT.
        std::signal(caught, SIG_DFL);
        QCOMPARE(::kill(static_cast<pid_t>(program->processId()), caught), 0);
        QVERIFY(program->waitForFinished(kGenerousMs));
        QCOMPARE(program->exitStatus(), QProcess::CrashExit);
    }
    QStringList after = Tree(account.Home());
    if (end == QLatin1String("SIGKILL")) {
        // The ~/.cache that the killed start made stays, empty: the next start
        // cannot tell it from one the user made.
        QVERIFY(QDir(account.Home() + QStringLiteral("/.cache")).isEmpty());
        after.removeIf(
            [](const QString &entry) { return entry.startsWith(QStringLiteral("/.cache ")); });
    }
    QCOMPARE(after, before);
}

void TestSingleInstance::sessionIsTheRuntimeDirectory_data()
{
    QTest::addColumn<QString>("first");  // the runtime directory: "mine", "other" or ""
    QTest::addColumn<QString>("second"); // also "someone else's" or "shared"
    QTest::addColumn<bool>("beside");    // whether the second start opens a window too
    QTest::newRow("the same runtime directory") << "mine"
                                                << "mine" << false;
    QTest::newRow("another runtime directory") << "mine"
                                               << "other" << true;
    QTest::newRow("no runtime directory, twice") << ""
                                                 << "" << false;
    QTest::newRow("someone else's is none") << ""
                                            << "someone else's" << false;
    QTest::newRow("a shared one is none") << ""
                                          << "shared" << false;
}

// One instance per session, and a session is a runtime directory: two starts
// of one user share a window when they see the same private $XDG_RUNTIME_DIR
// (or both none, then /run/user/<uid> or the user's fallback), and get two
// when they see two. A runtime directory that is not the user's own and
// private counts as none. $HOME plays no part.
void TestSingleInstance::sessionIsTheRuntimeDirectory()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, beside);
    RuntimeDir mine, other;
    QTemporaryDir someoneElses;
    if (second == QLatin1String("someone else's")) {
        if (geteuid() != 0)
            QSKIP("needs root to give a directory to another user");
        chmod(someoneElses.path().toLocal8Bit().constData(), 0700);
        chown(someoneElses.path().toLocal8Bit().constData(), kNobody, kNobody);
    }
    const auto runtimeDir = [&](const QString &which) {
        if (which == QLatin1String("mine"))
            return mine.path();
        if (which == QLatin1String("other"))
            return other.path();
        if (which == QLatin1String("someone else's"))
            return someoneElses.path();
        if (which == QLatin1String("shared"))
            return QStringLiteral("/tmp");
        return QString();
    };
    const auto environment = [&](const QString &which, const QString &home) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("HOME"), home);
        if (!which.isEmpty())
            variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir(which));
        return variables;
    };
    QTemporaryDir home1, home2;
    auto one = Start(runtimeDir(first), environment(first, home1.path()));
    QVERIFY2(WaitForWindow(*one), Ended(*one).constData());
    auto two = Start(runtimeDir(second), environment(second, home2.path()));
    if (beside) {
        QVERIFY2(WaitForWindow(*two), Ended(*two).constData());
        QCOMPARE(MainWindows(one->processId()).size(), 1);
        QCOMPARE(MainWindows(two->processId()).size(), 1);
        QCOMPARE(MainWindows().size(), 2);
    } else {
        QVERIFY(SecondStartEndsSilently(std::move(two)));
        QCOMPARE(MainWindows().size(), 1);
    }
    QCOMPARE(one->state(), QProcess::Running);
    if (two)
        Kill(*two);
    Kill(*one);
}

void TestSingleInstance::noDisplayEndsWithOneLine_data()
{
    QTest::addColumn<QString>("display"); // DISPLAY, or "unset"
    QTest::addColumn<QString>("said");
    QTest::newRow("no DISPLAY") << "unset"
                                << "varnelo: no display is set (DISPLAY and WAYLAND_DISPLAY are "
                                   "empty); start it in a desktop session, or on a virtual "
                                   "screen: xvfb-run -a varnelo\n";
    QTest::newRow("an empty DISPLAY") << ""
                                      << "varnelo: no display is set (DISPLAY and "
                                         "WAYLAND_DISPLAY are empty); start it in a desktop "
                                         "session, or on a virtual screen: xvfb-run -a varnelo\n";
    QTest::newRow("a display nobody serves")
        << ":4093"
        << "varnelo: cannot open the display: could not connect to display :4093\n";
}

// Without a display: one line that says what is wrong, exit status 1.
void TestSingleInstance::noDisplayEndsWithOneLine()
{
    QFETCH(QString, display);
    QFETCH(QString, said);
    if (display.startsWith(QLatin1Char(':')) &&
        QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)))
        QSKIP("an X server serves the display this test takes for unserved");
    RuntimeDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display != QLatin1String("unset"))
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    auto program = Start(runtime.path(), environment);
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program->readAllStandardError()), said);
}

// Fixed size and no maximise button, as the window manager sees them.
void TestSingleInstance::windowManagerHints()
{
    RuntimeDir runtime;
    auto program = Start(runtime.path());
    QVERIFY2(WaitForWindow(*program), Ended(*program).constData());
    const QString window = MainWindows(program->processId()).constFirst();
    QCOMPARE(Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}),
             QStringLiteral("Varnelo") +
                 QString::fromLatin1(varnelo::kShortVersion.data(),
                                     static_cast<qsizetype>(varnelo::kShortVersion.size())));
    const QString hints = Run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS"),
                               QStringLiteral("_MOTIF_WM_HINTS")});
    QVERIFY2(hints.contains(QStringLiteral("minimum size: 519 by 508")), qPrintable(hints));
    QVERIFY2(hints.contains(QStringLiteral("maximum size: 519 by 508")), qPrintable(hints));
    // _MOTIF_WM_HINTS = flags, functions, decorations: no maximise function (0x10)
    // or decoration (0x40), a minimise function (0x8).
    const QStringList motif = hints.section(QLatin1Char('='), -1).split(QLatin1Char(','));
    QVERIFY(motif.size() >= 3);
    bool ok = false;
    const uint functions = motif[1].trimmed().toUInt(&ok, 16);
    const uint decorations = motif[2].trimmed().toUInt(&ok, 16);
    QVERIFY(!(functions & 0x10));
    QVERIFY(functions & 0x08);
    QVERIFY(!(decorations & 0x40));
    Kill(*program);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
