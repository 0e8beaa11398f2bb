// A fresh directory for one test's files, removed afterwards; lists and reads what is in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fourd::testing {

class scratch_dir {
public:
    scratch_dir() {
        std::string t = (std::filesystem::temp_directory_path() / "4d-test-XXXXXX").string();
        if (mkdtemp(t.data())) path_ = t;
    }
    ~scratch_dir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Every name in the directory, hidden ones included.
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            n.insert(e.path().filename().string());
        return n;
    }
    std::string read(const std::string& name) const {
        std::ifstream f(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
};

}  // namespace fourd::testing
