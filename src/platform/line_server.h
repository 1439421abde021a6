#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace kelvor {

// A helper program kept running between requests and asked one line at a
// time: each request a line on its stdin, its answer the first line on its
// stdout that starts with the prefix asked for (other lines are passed
// over). It runs in a process group of its own, so ending it ends whatever
// it started; its stderr is read all along and kept to its first
// kErrorCap bytes, so a program that writes without end neither blocks
// nor fills memory. Not thread-safe: one caller at a time.
class LineServer {
public:
    static constexpr qsizetype kErrorCap = 4096;

    enum class Outcome { Answered, Exited, TimedOut, Cancelled };
    struct Reply {
        Outcome outcome = Outcome::Exited;
        QByteArray answer; // the answer line after the prefix, without its line end
        QByteArray errors; // what the program wrote on stderr for this request, capped
        int signal = 0;    // Exited: the signal that ended it (killed from outside or crashed), else 0
    };

    LineServer() = default;
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;
    ~LineServer();

    // The program and arguments it runs, while it runs; empty when stopped.
    const QStringList& command() const { return command_; }
    // False when the program has ended since it was asked last.
    bool running();
    // Starts program with args (stopping what ran before); false when it
    // cannot be started.
    bool start(const QString& program, const QStringList& args);
    // Sends request (a line end is added) and waits for the answer at most
    // timeoutMs. waiting, when set, is called every few tens of
    // milliseconds; its false cancels. Whatever the outcome but Answered,
    // the program is stopped.
    Reply ask(const QByteArray& request, const QByteArray& prefix, int timeoutMs,
              const std::function<bool()>& waiting = {});
    // Kills the program's whole process group and reaps it.
    void stop();

private:
    bool exited() const;
    int endingSignal() const;
    void keepErrors(QByteArray& errors);
    void drainErrors(QByteArray& errors, int withinMs);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    QStringList command_;
    QByteArray pending_; // stdout read past the last whole line
};

} // namespace kelvor
