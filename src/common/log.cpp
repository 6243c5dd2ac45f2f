#include "common/log.h"

#include <spdlog/sinks/stdout_sinks.h>

namespace tvk {

bool InitLogging(std::string_view level) {
    auto logger = spdlog::get("tvk");
    if (!logger)
        logger = spdlog::stderr_logger_mt("tvk");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    spdlog::set_default_logger(logger);
    const auto parsed = spdlog::level::from_str(std::string(level));
    const bool known = parsed != spdlog::level::off || level == "off";
    spdlog::set_level(known ? parsed : spdlog::level::info);
    logger->flush_on(spdlog::level::trace);
    return known;
}

}  // namespace tvk
