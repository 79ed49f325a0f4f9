// A test fixture base for tests that work on files: each test runs in
// root/work, a directory tree of its own under /tmp, and the environment
// variables it names come back as they were.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

class ScratchDirTest : public testing::Test {
  protected:
    // Saves the variables, makes /tmp/<prefix>-XXXXXX with the directories
    // below it and goes to its "work" directory.
    void MakeScratch(const char *prefix, std::initializer_list<const char *> vars,
                     std::initializer_list<const char *> dirs)
    {
        for (const char *name : vars) {
            const char *v = getenv(name);
            saved_.push_back({name, v != nullptr, v != nullptr ? v : ""});
        }
        oldCwd = std::filesystem::current_path();
        std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "work");
        for (const char *dir : dirs)
            std::filesystem::create_directories(root / dir);
        std::filesystem::current_path(root / "work");
    }

    // Goes back, removes the tree and restores the variables.
    void RemoveScratch()
    {
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(root);
        for (auto &s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        saved_.clear();
    }

    std::filesystem::path root, oldCwd;

  private:
    struct SavedEnv {
        const char *name;
        bool set;
        std::string value;
    };
    std::vector<SavedEnv> saved_;
};
