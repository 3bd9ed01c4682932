// Scratch folders and whole files, through std::filesystem and streams.
#include "files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace tarnwick::test {

namespace fs = std::filesystem;

namespace {

// Owner rights back on every folder below path, so that it can be removed.
void RestoreRights(const fs::path& path) {
    std::error_code ignored;
    // The walk below opens this folder as it starts, so its own rights have to come back first.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Each subfolder is opened only by the increment after its visit, so rights added in the body
    // arrive in time for the descent. An error ends the walk instead of throwing, as this runs
    // from a destructor.
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second test a link would have the rights of
        // its target changed, perhaps outside the scratch folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

}  // namespace

// On failure path_ stays empty, which ok() reports and the destructor takes as nothing to remove.
ScratchFolder::ScratchFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) {
        return;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("tarnwick-test-" + std::to_string(random() % 1000000000));
        // A name already taken returns false, so another is drawn and an existing folder is never
        // adopted.
        if (fs::create_directory(candidate, error)) {
            // Readable by all, as a folder made by hand would be, so that a
            // run as another user can still reach what it is given.
            fs::permissions(candidate,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            error);
            path_ = candidate.generic_string();
            return;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) {
        return;
    }
    RestoreRights(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The base class has made the folder by now, and the old current folder is noted before the move.
// If no folder was made, path() is empty and current_path throws.
ScratchDir::ScratchDir() : previous_(fs::current_path().string()) {
    fs::current_path(path());
}

// Runs before the base destructor, so the process has left the folder by the time it is removed.
ScratchDir::~ScratchDir() {
    fs::current_path(previous_);
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error shows in the result.
    out.close();
    return !out.fail();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[1 << 15];
    // The last, partial read fails yet still delivers bytes, hence the gcount test: 40000 bytes
    // arrive as 32768, then 7232, then none.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    return bytes;
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

bool IsRegularFile(const std::string& path) {
    std::error_code ignored;
    return fs::is_regular_file(fs::symlink_status(path, ignored));
}

bool IsDirectory(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

bool IsSymlink(const std::string& path) {
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(path, ignored));
}

std::string ReadLink(const std::string& path) {
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    return error ? std::string() : target.string();
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error midway keeps the names found so
    // far.
    for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    return Sorted(std::move(names));
}

void CopyFiles(const std::string& from, const std::string& to) {
    for (const std::string& name : ListFolder(from)) {
        // This test follows links, so a link to a regular file is copied as that file's contents.
        // copy_file throws if the name already exists in the target folder.
        if (fs::is_regular_file(fs::path(from) / name)) {
            fs::copy_file(fs::path(from) / name, fs::path(to) / name);
        }
    }
}

void EmptyFolder(const std::string& dir) {
    std::error_code ignored;
    for (const std::string& name : ListFolder(dir)) {
        fs::remove_all(fs::path(dir) / name, ignored);
    }
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteRepeated(const std::string& path, std::string_view pattern, uint64_t size,
                   std::string_view tail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A whole number of patterns, so each block goes on where the last ended.
    std::string block;
    // The pattern must not be empty, or the block never grows. Three bytes repeat 349526 times,
    // making 1048578.
    while (block.size() < (1 << 20)) {
        block += pattern;
    }
    // With a block of 1048576 bytes, a size of 2500000 goes out as two whole blocks and 402848
    // bytes.
    for (uint64_t left = size; left > 0 && out;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    // The tail comes on top of size, so the file ends up size + tail.size() bytes long.
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    out.close();
    return !out.fail();
}

}  // namespace tarnwick::test
