#pragma once

// Readies a fuzz process for the widgets: the offscreen platform, a throwaway
// home folder with its configuration and data folders, and Qt's test
// locations, so no input can reach the real user's settings or documents.
// The folder is removed when the process exits normally.

#include "app/appidentity.h"
#include "app/resources.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzenv {

inline std::string& homeFolder()
{
    static std::string folder;
    return folder;
}

inline void removeHomeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(homeFolder(), ignored);
}

// Called once from LLVMFuzzerInitialize. The application object lives until
// the process ends.
inline QApplication* startApplication()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmarte-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("quillmarte fuzz: mkdtemp");
        std::abort();
    }
    homeFolder() = pattern;
    std::atexit(removeHomeFolder);
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QStandardPaths::setTestModeEnabled(true);
    AppIdentity::apply();
    static int argc = 1;
    static char name[] = "quillmarte-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    initResources();
    return application;
}

// A broken promise of the code under test: reported like a crash.
inline void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "quillmarte fuzz: invariant broken: %s\n", what);
    std::abort();
}

} // namespace fuzzenv
