/*
 * Runs a helper program in a process group of its own and trades single lines with it. start wires
 * a socket to the helper's stdin and non-blocking pipes to its stdout and stderr. ask sends one
 * line, then polls both outputs until it sees a line with the wanted prefix, the program's end, a
 * timeout or a cancel. stderr is read the whole time, capped. Any outcome but Answered calls stop,
 * which kills the group and closes every descriptor, so start must run again before the next ask.
 */
#include "platform/line_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that the helper gets this process's environment.
extern char** environ;

namespace kelvor {
namespace {

// How long stderr is read after stdout ends: the program says why it
// stopped just before it exits.
constexpr int kLastWordsMs = 500;
// The longest stdout line kept while no line end comes.
constexpr qsizetype kLineCap = 1 << 16;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what fd holds now into a scratch buffer, handing each piece to
// take; false once the other end has closed.
template <typename Take>
bool readAvailable(int fd, Take take)
{
    // fd must be non-blocking. An empty pipe then gives EAGAIN and returns true; end of file gives
    // 0 and returns false, as does any other error.
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            take(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

int msLeft(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // Clamped to 0 because poll treats a negative timeout as waiting forever.
    return int(std::max<long long>(0, left.count()));
}

} // namespace

LineServer::~LineServer()
{
    stop();
}

bool LineServer::exited() const
{
    // A failing waitid (no such child) counts as ended. With WNOHANG, a child still running leaves
    // si_pid at the 0 that info was zeroed to.
    siginfo_t info{};
    // WNOWAIT: the ended program stays unreaped until its group is killed,
    // so its id cannot name another group meanwhile
    return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Tries up to 100 times, 2 ms apart, about 200 ms in all. A normal exit and a program that has
// still not ended both give 0.
int LineServer::endingSignal() const
{
    // its stdout closes a moment before the kernel marks it ended
    for (int i = 0; i < 100; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return 0;
        if (info.si_pid != 0)
            return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
        ::usleep(2000);
    }
    return 0;
}

bool LineServer::running()
{
    if (pid_ < 0)
        return false;
    if (!exited())
        return true;
    // An ended program is reaped and its descriptors closed here, so running stays false until
    // start.
    stop();
    return false;
}

bool LineServer::start(const QString& program, const QStringList& args)
{
    stop();
    int in[2], out[2], err[2];
    // stdin is a socket so that writing to an ended program fails instead of raising SIGPIPE
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copies lose close-on-exec, so the child keeps these as 0, 1 and 2, while every
    // original closes at exec.
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask and every signal at its default, so what this process blocks or ignores does
    // not carry over.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group id 0 makes the child lead a new group named by its pid, which stop's kill(-pid_)
    // reaches.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes the program path as given, with no PATH search.
    const int failed = ::posix_spawn(&pid, words.front().constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[1]), ::close(out[1]), ::close(err[1]);
    if (failed != 0) {
        ::close(in[0]), ::close(out[0]), ::close(err[0]);
        return false;
    }
    pid_ = pid;
    // in_ stays blocking, so send waits while the socket is full.
    in_ = in[0];
    out_ = out[0];
    err_ = err[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
    command_ = QStringList{program} + args;
    pending_.clear();
    return true;
}

void LineServer::keepErrors(QByteArray& errors)
{
    if (err_ < 0)
        return;
    const bool open = readAvailable(err_, [&](const char* data, ssize_t n) {
        // Past kErrorCap nothing more is kept, but reading goes on, so the pipe never fills. With
        // 4000 bytes held, a 500-byte piece adds 96.
        errors.append(data, std::min<qsizetype>(n, kErrorCap - errors.size()));
    });
    if (!open)
        closeFd(err_);
}

void LineServer::drainErrors(QByteArray& errors, int withinMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    while (err_ >= 0) {
        pollfd p{err_, POLLIN, 0};
        // Ends on timeout or error. Once keepErrors has closed err_ at end of file, the loop
        // condition ends it too.
        if (::poll(&p, 1, msLeft(until)) <= 0)
            return;
        keepErrors(errors);
    }
}

LineServer::Reply LineServer::ask(const QByteArray& request, const QByteArray& prefix, int timeoutMs,
                                  const std::function<bool()>& waiting)
{
    Reply reply;
    if (pid_ < 0)
        return reply;
    QByteArray stale; // what it said on stderr between requests is not this request's
    keepErrors(stale);
    // Lines left over from the previous answer's read do not answer this request.
    pending_.clear();
    const auto end = [&](LineServer::Outcome outcome) {
        reply.outcome = outcome;
        stop();
        return reply;
    };
    const QByteArray line = request + '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        // MSG_NOSIGNAL turns a write to a gone helper into an error. A send that fails or writes
        // nothing means the helper is gone; partial sends loop.
        const ssize_t n = ::send(in_, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            drainErrors(reply.errors, kLastWordsMs);
            reply.signal = endingSignal();
            return end(Outcome::Exited);
        }
        sent += n;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Waits at most 50 ms a round, so waiting and the deadline are checked often; once err_ is
        // -1, poll ignores that entry.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        ::poll(fds, 2, std::min(msLeft(until), 50));
        keepErrors(reply.errors);
        const bool open = readAvailable(out_, [&](const char* data, ssize_t n) { pending_.append(data, n); });
        for (qsizetype eol; (eol = pending_.indexOf('\n')) >= 0;) {
            QByteArray said = pending_.left(eol);
            pending_.remove(0, eol + 1);
            // A line ending in CR LF is matched without the CR, and lines without the prefix are
            // dropped.
            if (said.endsWith('\r'))
                said.chop(1);
            if (said.startsWith(prefix)) {
                reply.outcome = Outcome::Answered;
                reply.answer = said.mid(prefix.size());
                return reply;
            }
        }
        // A partial line longer than kLineCap is dropped, so an endless line cannot grow memory.
        if (pending_.size() > kLineCap)
            pending_.clear();
        // what it started may hold stdout open after it ended
        if (!open || exited()) {
            drainErrors(reply.errors, kLastWordsMs);
            reply.signal = endingSignal();
            return end(Outcome::Exited);
        }
        // Checked after reading, so an answer that has already arrived wins over a cancel or a
        // timeout.
        if (waiting && !waiting())
            return end(Outcome::Cancelled);
        if (msLeft(until) == 0)
            return end(Outcome::TimedOut);
    }
}

void LineServer::stop()
{
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        // Reaps the group leader, retrying when interrupted; the kill above reached the whole
        // group.
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Set to -1 so that a second stop skips the kill and finds every descriptor already closed.
    pid_ = -1;
    closeFd(in_);
    closeFd(out_);
    closeFd(err_);
    command_.clear();
    pending_.clear();
}

} // namespace kelvor
