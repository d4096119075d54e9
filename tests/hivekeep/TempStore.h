/*
 * Gives each test an empty store by pointing the two folder variables at a new temporary directory
 * in SetUp and deleting that directory in TearDown. A derived fixture that overrides SetUp must
 * call this one before it touches a store, since the paths come from m_root and the variables set
 * here.
 */
#pragma once

// Each test gets a settings store of its own in a fresh temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the chosen name over the X characters.
        char pattern[] = "/tmp/hivekeep-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        ::setenv("HIVEKEEP_SYSTEM_DIR", (m_root + "/system").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string userFile() const { return m_root + "/config/hivekeep/HKEY_CURRENT_USER.db"; }

public:
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

protected:
    std::string m_root;
};
