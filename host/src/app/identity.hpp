/*
 * Holds fixed identity strings for the application, plus the default size, size limits and options
 * of its main window. Context holds both, and build_context forms the embedded start URL from
 * WindowConfig::document.
 */
#pragma once

#include <string_view>

namespace zenlark {

struct AppIdentity {
    std::string_view product_name = "Zenlark";
    std::string_view version = "0.1.0";
    std::string_view identifier = "com.mossgate.zenlark";
    std::string_view publisher = "Mossgate";
    std::string_view description = "The AI workbench for information workers";
    std::string_view package_name = "zenlark";
};

struct WindowConfig {
    std::string_view label = "main";
    std::string_view document = "index.html";
    std::string_view title = "Zenlark";
    int width = 1280;
    int height = 800;
    int min_width = 900;
    int min_height = 600;
    bool decorations = false;
    bool resizable = true;
    bool file_drop = true;
};

} // namespace zenlark
