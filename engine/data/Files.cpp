/*
 * Reads whole files under a size limit, replaces files by renaming a finished temporary over them,
 * holds a lock per file and runs writes on a worker thread. FileWriter::Submit queues a job, Loop
 * takes it out, and Finish passes it to WriteFileAtomically and stores a result for Poll to hand
 * over. The queue and results are shared between threads under m_mutex, which is let go during
 * disk work. Failures come back as false with a text, and Why has to read errno before another
 * system call changes it.
 */
#include "engine/data/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace Engine {

namespace fs = std::filesystem;

namespace {

std::string Why() {
    return std::strerror(errno);
}

// One write may take only part of the data, so this goes on from where the last one stopped. A
// signal that interrupts a call is no failure, and a size of 0 succeeds at once.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name no other writer of this or another program picks: process, counter and clock.
fs::path TemporaryBeside(const fs::path& target, unsigned attempt) {
    static std::atomic<uint64_t> s_count{0};
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    // The name stays in the target's folder, because a rename cannot cross file systems. With pid
    // 42, count 1, a clock of 16000 and attempt 0, "save.json" becomes
    // "save.json.saving-42-1-10000".
    return target.string() + ".saving-" + std::to_string(::getpid()) + "-" +
           std::to_string(++s_count) + "-" +
           std::to_string((static_cast<uint64_t>(tick) >> 4) % 1000000) + std::to_string(attempt);
}

// Atomic because the hook may be set on one thread while the worker writes on another.
std::atomic<WriteStageHook> s_stageHook{nullptr};

void Reached(WriteStage stage) {
    if (const WriteStageHook hook = s_stageHook.load(std::memory_order_acquire)) hook(stage);
}

}  // namespace

void SetWriteStageHook(WriteStageHook hook) {
    s_stageHook.store(hook, std::memory_order_release);
}

bool ReadWholeFile(const fs::path& path, size_t maxBytes, std::string& out, std::string& error,
                   Links links) {
    out.clear();
    // Non-blocking, so a fifo cannot hold the open; the type is checked before any read.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // This refuses a link in the last part of the path only; links among its folders are still
    // followed.
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = (errno == ELOOP ? std::string("is a link, which is not followed here")
                                : "cannot be opened (" + Why() + ")");
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not the path, so the file examined is the one that
    // is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = (S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
        ::close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        error =
            std::to_string(st.st_size) + " bytes, over the limit of " + std::to_string(maxBytes);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A file that grows while it is read is read up to the limit and no further.
    while (true) {
        // The buffer may grow to one byte past the limit, and that byte is what shows a file is
        // too long. With a size of 10 and a limit of 100, the first read fills 10 bytes, the
        // buffer grows to 101, the next read returns 0 and the text is cut back to 10. A file that
        // reports size 0 still gets a buffer and is read to its end.
        if (got == out.size()) {
            if (out.size() >= maxBytes + 1) break;
            out.resize(std::min(maxBytes + 1, std::max<size_t>(out.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot be read (" + Why() + ")";
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    if (got > maxBytes) {
        error = "over the limit of " + std::to_string(maxBytes) + " bytes";
        out.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomically(const fs::path& path, const std::string& bytes, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself rather than what it points to. A path that does not exist
    // passes, since a new file may be made there.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path.string() + ": " +
                (S_ISLNK(st.st_mode)   ? "is a link"
                 : S_ISDIR(st.st_mode) ? "is a directory"
                                       : "is not a regular file") +
                "; nothing is written over it";
        return false;
    }
    fs::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TemporaryBeside(path, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0644);
        // A new name helps only when this one is taken; other errors, such as a missing folder,
        // end the attempts.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = path.string() + ": cannot create a temporary file beside it (" + Why() + ")";
        return false;
    }
    Reached(WriteStage::TemporaryMade);
    // In two halves, so that a test can stop a writer with the file part-written.
    const size_t half = bytes.size() / 2;
    bool ok = WriteAll(fd, bytes.data(), half);
    if (ok) Reached(WriteStage::HalfWritten);
    ok = ok && WriteAll(fd, bytes.data() + half, bytes.size() - half);
    // Saved at once, since the close and unlink below can overwrite errno.
    std::string why = ok ? "" : Why();
    if (ok) Reached(WriteStage::Written);
    // The bytes reach the disk before the rename makes them the file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = Why();
    }
    // A failed close can report a lost write, so it counts as a failure, but it does not replace
    // an earlier reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = Why();
    }
    if (ok) Reached(WriteStage::Synced);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Why();
    }
    if (ok) Reached(WriteStage::Renamed);
    if (!ok) {
        ::unlink(temp.c_str());
        error = path.string() + ": writing failed (" + why + "); the previous file is unchanged";
        return false;
    }
    // The rename is an entry in the folder, so the folder is synced as well for it to outlast a
    // power cut. A bare file name has no parent and uses ".". A failure here is not reported,
    // because the new file is already in place.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// --- FileLock -----------------------------------------------------------------------------------

FileLock::~FileLock() {
    Release();
}

bool FileLock::Acquire(const fs::path& path, std::string& error) {
    // A lock already held is dropped first, so after a failed call nothing is held, not even the
    // earlier file.
    Release();
    // The lock is on a separate file because a write renames a new file over the target, and a
    // lock on the target would stay with the old one. The lock file is left on disk after release.
    const fs::path lock = path.string() + ".lock";
    const int fd = ::open(lock.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = lock.string() + ": cannot be opened (" + Why() + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = lock.string() + ": is not a regular file";
        ::close(fd);
        return false;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to this open
    // descriptor, so a second FileLock on the same path in this process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? path.string() + " is in use by another game"
                                     : lock.string() + ": cannot be locked (" + Why() + ")";
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void FileLock::Release() {
    if (m_fd >= 0) ::close(m_fd);  // closing lets go of the lock
    m_fd = -1;
}

// --- FileWriter ---------------------------------------------------------------------------------

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAS_THREADS = false;
#else
constexpr bool HAS_THREADS = true;
#endif

FileWriter::FileWriter() : m_inline(!HAS_THREADS) {}

FileWriter::~FileWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep. Loop still empties the queue before it returns, so the join can last as
        // long as the remaining writes.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

uint64_t FileWriter::Submit(fs::path path, std::string bytes) {
    Job job{0, std::move(path), std::move(bytes)};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        job.id = ++m_nextId;
        if (!m_inline) {
            // A job being written has already left m_jobs, so it is not replaced and the new one
            // queues behind it. A replacement keeps the old place in the queue: with a as 1 and b
            // as 2 waiting, a new a gets id 3 and is written before b, so ids can finish out of
            // order.
            for (Job& waiting : m_jobs)
                if (waiting.path == job.path) {
                    // Only the newest state matters; the replaced write reports as this one.
                    m_results.push_back({waiting.id, true, ""});
                    waiting = std::move(job);
                    return m_nextId;
                }
            m_jobs.push_back(std::move(job));
            // The thread starts with the first queued job, so a writer that is not used costs
            // none.
            if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
            m_wake.notify_one();
            return m_nextId;
        }
    }
    // Called after the lock is released, because Finish takes m_mutex itself.
    Finish(job);
    return job.id;
}

void FileWriter::Finish(const Job& job) {
    Result r{job.id, false, ""};
    r.ok = WriteFileAtomically(job.path, job.bytes, r.error);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.push_back(std::move(r));
}

void FileWriter::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and nothing is left
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The queue can be empty while the last job is still being written, and this flag makes
        // Wait hold on until it is done.
        m_busy = true;
        // Submit and Poll can go on during the write, and Finish would deadlock if the mutex were
        // still held.
        lock.unlock();
        Finish(job);
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}

void FileWriter::Poll(const std::function<void(const Result&)>& fn) {
    std::deque<Result> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The results are taken out in one swap, so fn runs without the lock and may call Submit.
        // A result added meanwhile is left for the next Poll.
        done.swap(m_results);
    }
    for (const Result& r : done) fn(r);
}

void FileWriter::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void FileWriter::WriteInline() {
    // The queue is emptied first, so a later inline write cannot be overtaken by an older one to
    // the same path.
    Wait();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inline = true;
}

}  // namespace Engine
