#pragma once
// Log lines. Info goes to standard output, warnings and errors to standard error, unless a sink
// is installed (tests capture lines that way).

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);
    // Installs a sink and returns the previous one (empty: the default streams).
    static Sink SetSink(Sink sink);
};

}  // namespace Engine
