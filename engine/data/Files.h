#pragma once
// Whole files read and written safely, for data the program keeps between runs and for the files
// a command line names.
//
// Reading refuses, before any byte is read, a path that is not a regular file (a directory, a
// fifo or a device that would never end, a link when links are refused) and a file over a stated
// size. Writing never damages what is on disk: the bytes go to a temporary file made afresh
// beside the target (created exclusively, so nothing already there, a link included, is ever
// opened), reach the disk, and are renamed over the target, which must be a regular file or
// absent. A failed write leaves the target as it was.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Engine {

enum class Links { Follow, Refuse };

// The whole file in `out`; false with `error` (one line; the caller names the file) otherwise.
bool ReadWholeFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                   std::string& error, Links links = Links::Follow);

// Writes `bytes` as the file at `path` (see the top of this file); false with `error`.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error);

// The moments of a WriteFileAtomically, in order.
enum class WriteStage {
    TemporaryMade,  // the temporary file exists, empty
    HalfWritten,    // half of the bytes are in it
    Written,        // all of them, not yet on the disk
    Synced,         // on the disk and closed, not yet renamed over the target
    Renamed,        // the target is the new file
};
// Called at each stage of every write in this process, on the writing thread; none by default.
// For tests that must know a writer is inside a write: a forked child stops itself there and its
// parent kills it at that moment.
using WriteStageHook = void (*)(WriteStage stage);
void SetWriteStageHook(WriteStageHook hook);

// One program at a time per file: an advisory lock held on "<path>.lock" while this lives.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when another program holds it (or the lock file cannot be made), with `error`.
    bool Acquire(const std::filesystem::path& path, std::string& error);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Writes files off the caller's thread, one after another in the order given; where the target
// has no threads the write happens inside Submit. Results come back through Poll on the caller's
// thread, so a frame never waits for a disk.
class FileWriter {
public:
    struct Result {
        uint64_t id = 0;
        bool ok = false;
        std::string error;
    };

    FileWriter();
    ~FileWriter();  // finishes what was submitted
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues a write; a later write to the same path that is still waiting replaces it. Returns
    // the id its result will carry.
    uint64_t Submit(std::filesystem::path path, std::string bytes);
    // Calls `fn` for each write finished since the last call.
    void Poll(const std::function<void(const Result&)>& fn);
    // Waits until every submitted write has finished.
    void Wait();
    // Writes in the caller's thread from now on (a target without threads, a test's forked child).
    void WriteInline();

private:
    struct Job {
        uint64_t id;
        std::filesystem::path path;
        std::string bytes;
    };
    void Loop();
    void Finish(const Job& job);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::deque<Result> m_results;
    std::thread m_thread;
    uint64_t m_nextId = 0;
    bool m_busy = false;
    bool m_stop = false;
    bool m_inline = false;
};

}  // namespace Engine
