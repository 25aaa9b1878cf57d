// Runs the real varnelo binary for the process tests, each in its own private
// runtime directory, and finds its window on the X server with xdotool.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace varnelo::test {

inline constexpr int kGenerousMs = 30000;

// Output of a short helper command, or an empty string when it fails.
inline QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kGenerousMs))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The X windows titled as the main window, or those of one process (--all:
// xdotool otherwise matches a window that meets either condition).
inline QStringList MainWindows(qint64 pid = 0)
{
    QStringList arguments = {QStringLiteral("search"), QStringLiteral("--all"),
                             QStringLiteral("--onlyvisible")};
    if (pid)
        arguments << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << QStringLiteral("^Varnelo1\\.0$");
    return Run(QStringLiteral("xdotool"), arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A private runtime directory (mode 0700) for one test.
struct RuntimeDir {
    QTemporaryDir dir;
    RuntimeDir() { chmod(dir.path().toLocal8Bit().constData(), 0700); }
    QString path() const { return dir.path(); }
    QString lockPath() const { return dir.path() + QStringLiteral("/xxxxxxxxxxx"); }
};

inline std::unique_ptr<QProcess>
Start(const QString &runtimeDir,
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
      const QString &program = QStringLiteral(VARNELO_BINARY), const QStringList &arguments = {})
{
    if (runtimeDir.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    process->waitForStarted(kGenerousMs);
    return process;
}

// Waits until the process shows its main window; false if it never does.
// The X server under xvfb-run now and then refuses a connection while it is
// busy with many short-lived clients; such a start is repeated, a few times at
// most, since it says nothing about the program.
inline bool WaitForWindow(QProcess &process)
{
    QElapsedTimer timer;
    timer.start();
    int retries = 3;
    while (timer.elapsed() < kGenerousMs) {
        if (process.state() != QProcess::Running) {
            process.setReadChannel(QProcess::StandardError);
            const QByteArray error = process.peek(4096); // left for the failure message
            process.setReadChannel(QProcess::StandardOutput);
            if (retries-- == 0 || process.exitCode() != 1 ||
                !error.contains("cannot open the display"))
                return false;
            qWarning("retrying a start the X server refused: %s", error.trimmed().constData());
            process.start(process.program(), process.arguments());
            process.waitForStarted(kGenerousMs);
            continue;
        }
        if (!MainWindows(process.processId()).isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// How a process that should be running ended, for failure messages.
inline QByteArray Ended(QProcess &process)
{
    return QStringLiteral("state %1, exit %2, stderr: %3")
        .arg(process.state())
        .arg(process.exitCode())
        .arg(QString::fromLocal8Bit(process.readAllStandardError()).left(2000))
        .toLocal8Bit();
}

// Ends the program as a user's kill does (SIGTERM, after which nothing of its
// guard is left in a home), and outright if it is still there.
inline void Kill(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kGenerousMs)) {
        process.kill();
        process.waitForFinished(kGenerousMs);
    }
}

} // namespace varnelo::test
