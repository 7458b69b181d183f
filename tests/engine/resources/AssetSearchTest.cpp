// Where programs look for the assets when nobody names a folder: $HV_ASSETS, the installed kit's, the fallback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "engine/resources/AssetSearch.h"

namespace fs = std::filesystem;

namespace {

// A scratch install prefix with bin/ (and share/hvarena/assets when asked), removed at the end.
class ScratchPrefix {
public:
    explicit ScratchPrefix(bool withAssets)
            : m_root(fs::temp_directory_path() / ("hv-asset-search-" + std::to_string(::getpid()))) {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
        if (withAssets) fs::create_directories(m_root / "share" / "hvarena" / "assets" / "maps");
    }
    ~ScratchPrefix() { fs::remove_all(m_root); }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

// Sets or clears $HV_ASSETS for one test and puts the old value back.
class AssetsVariable {
public:
    explicit AssetsVariable(const char* value) {
        if (const char* old = std::getenv("HV_ASSETS")) m_old = old;
        if (value)
            ::setenv("HV_ASSETS", value, 1);
        else
            ::unsetenv("HV_ASSETS");
    }
    ~AssetsVariable() {
        if (m_old)
            ::setenv("HV_ASSETS", m_old->c_str(), 1);
        else
            ::unsetenv("HV_ASSETS");
    }

private:
    std::optional<std::string> m_old;
};

TEST(AssetSearch, AProgramInAnInstalledPrefixFindsTheAssetsBesideIt) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "assets installed" : "no assets");
        const ScratchPrefix prefix(installed);
        const std::string found = engine::InstalledAssetsDirBeside(prefix.root() / "bin" / "my-game");
        if (installed)
            EXPECT_EQ(fs::path(found), fs::canonical(prefix.root() / "share" / "hvarena" / "assets"));
        else
            EXPECT_EQ(found, "");
    }
}

TEST(AssetSearch, TheVariableComesFirstThenTheFallbackOutsideAnInstall) {
    struct Case {
        const char* variable;
        std::string expected;
    };
    // The test program lives in the build tree: no installed assets beside it.
    for (const Case& k :
         {Case{"/opt/game/assets", "/opt/game/assets"}, Case{"", "fallback"}, Case{nullptr, "fallback"}}) {
        SCOPED_TRACE(k.variable ? k.variable : "(unset)");
        const AssetsVariable variable(k.variable);
        EXPECT_EQ(engine::DefaultAssetsDir("fallback"), k.expected);
    }
}

}  // namespace
