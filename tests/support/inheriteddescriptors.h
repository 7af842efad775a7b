// What a started program inherits of the process that started it: the
// process opens descriptors without close-on-exec (a pipe, a socket pair, a
// file), and the program lists its own open descriptors into a file.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Descriptors held open without close-on-exec for as long as the object
// lives, as a library or an older part of a program leaves them.
class InheritableDescriptors {
public:
    explicit InheritableDescriptors(const std::string &File)
    {
        if (::pipe(m_pipe) != 0)
            m_pipe[0] = m_pipe[1] = -1;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_sockets) != 0)
            m_sockets[0] = m_sockets[1] = -1;
        m_file = ::open(File.c_str(), O_RDONLY);
    }
    ~InheritableDescriptors()
    {
        for (int fd : {m_pipe[0], m_pipe[1], m_sockets[0], m_sockets[1], m_file})
            if (fd >= 0)
                ::close(fd);
    }
    bool Open() const { return m_pipe[0] >= 0 && m_sockets[0] >= 0 && m_file >= 0; }

private:
    int m_pipe[2];
    int m_sockets[2];
    int m_file;
};

// A shell script that writes "ls -l /proc/self/fd" of the program it runs
// into Listing: whole, once it is there (renamed into place). Exits with
// Status.
inline std::string DescriptorListingScript(const std::string &Listing, int Status = 0)
{
    return "#!/bin/sh\nls -l /proc/self/fd > '" + Listing + ".part'\nmv '" + Listing + ".part' '" + Listing +
           "'\nexit " + std::to_string(Status) + "\n";
}

// The lines of a listing for descriptors above 2, other than the one "ls"
// reads the listing through.
inline std::vector<std::string> StrayDescriptors(const std::string &Listing)
{
    std::vector<std::string> stray;
    std::istringstream lines(Listing);
    std::string line;
    const std::regex entry(R"( ([0-9]+) -> (.*)$)");
    const std::regex ownFolder(R"(^/proc/[0-9]+/fd$)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, entry))
            continue;
        if (std::stoi(m[1]) > 2 && !std::regex_match(m[2].str(), ownFolder))
            stray.push_back(m[1].str() + " -> " + m[2].str());
    }
    return stray;
}

} // namespace testsupport
