// Temporary names beside the files the program writes. A save or a copy goes
// into a temporary file in the folder of its file and takes the file's name
// only once it is whole; the temporary name carries the start of that name,
// so that one a killed run left behind shows whose it is. However long the
// file's name (a file system takes names of up to 255 bytes), the temporary
// name built around that start stays well within the limit.
#pragma once

#include <cstddef>
#include <string>

// The most bytes of a file's name that a temporary name beside it carries.
constexpr size_t kTemporaryNameStart = 160;

// The part of Name (a file name as the host spells it, without folder) that
// a temporary name beside it carries: the whole name when it has at most
// kTemporaryNameStart bytes, else its first bytes, cut before a UTF-8
// character that would be split.
std::string TemporaryNameStart(const std::string &Name);
