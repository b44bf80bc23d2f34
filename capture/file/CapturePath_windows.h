// Windows: the capture file's name and its full path, built in UTF-16 from the directory as the
// caller's Java string holds it, so a directory named in any language, or longer than MAX_PATH,
// is the one opened.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane::capture {

// Appended to every generated name: the C runtime's tmpnam answers names that end in a dot
// ("\s10."), which the system drops from some paths and keeps in others (\\?\), so that two
// calls could mean two files. A name never ends in a dot or a space.
inline constexpr char kNameSuffix[] = "tmp";

// A generated capture file name as it follows the directory: a separator, the last part of
// tmpnam's name (it begins with the letter s), then kNameSuffix.
struct CaptureName {
    const char* pFailure = nullptr;    // the failure's text (then there is no name), else null
    std::size_t uGeneratedLength = 0;  // the length of tmpnam's own answer
    char aName[1 + L_tmpnam + sizeof kNameSuffix] = {};
};

// The next name, through the capture I/O table's tmpnam. Fails with its texts: "Unable to
// generate" when errno is EEXIST after the call (errno is cleared before it), "Failed to
// generate" when there is no name (null, or nothing after its last separator).
CaptureName NextCaptureName();

struct FreeWide {
    void operator()(wchar_t* p) const { std::free(p); }
};
using WidePath = std::unique_ptr<wchar_t, FreeWide>;

enum class PathOutcome { kMade, kNoMemory, kNoFullPath };

// The capture file's path: the directory (uDirUnits UTF-16 units, no terminator needed) with
// pName (a CaptureName's) appended, made absolute and normalised by the system as any path
// given to it would be ('/' separators, '.' and '..', repeated separators, a relative or
// drive-relative directory). A path of MAX_PATH units or more is given the \\?\ prefix
// (\\?\UNC\ for a \\server\share path), which lifts that limit; a directory that already has
// the prefix is taken as it is, joined by one separator. Memory comes from the capture I/O
// table's malloc.
PathOutcome CapturePath(const wchar_t* pDir, std::size_t uDirUnits, const char* pName, WidePath* pPath);

}  // namespace corvane::capture
