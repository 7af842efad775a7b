// A private temporary folder that is removed with everything in it when the
// object goes, by the process that made it (a forked child that ends
// through exit() leaves its parent's folder alone).
#pragma once

#include <string>

#include <sys/types.h>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string &name) const;
    // Writes bytes into a file below the folder (folders are made); returns its path.
    std::string write(const std::string &name, const std::string &bytes) const;
    static std::string read(const std::string &path);

private:
    std::string m_path;
    pid_t m_owner;
};
