#pragma once
// Outputs that mirror the folders of their inputs: an input's folder below a
// root becomes the same folder below the output folder.

#include <string>

// Where an input stands against the root.
enum EMirrorPlace {
    MIRROR_INSIDE,      // in the root or a folder below it
    MIRROR_OUTSIDE,     // anywhere else, or not a file name (a path ending in "/", "." or "..")
    MIRROR_UNREADABLE,  // its folder cannot be resolved (missing, not searchable)
};

// The root as MirrorPlace takes it: the folder's real path, without
// symbolic links, "." or "..". False, with the reason in `error`, when
// `root` is no folder that can be resolved.
bool ResolveMirrorRoot(const std::string& root, std::string& resolved, std::string& error);

// Where `input` stands against `root` (resolved by ResolveMirrorRoot). The
// input's folder is taken as the file system resolves it, so ".." and
// folders reached through symbolic links count where they lead; the name
// itself is kept as given. For MIRROR_INSIDE, `folder` receives the folder
// relative to the root: empty for the root itself, else "a" or "a/b", free
// of "." and ".." parts.
EMirrorPlace MirrorPlace(const std::string& root, const std::string& input, std::string& folder);

// MirrorPlace in two steps, for a caller that keeps the second's answer for
// the inputs of one folder. The input's folder as a path ("." for a bare
// name, "/" for a name right below it), and whether its name is a file name
// at all (not empty, "." or "..").
std::string InputFolder(const std::string& input, bool& bFileName);
// Where that folder stands against the root, with `folder` as MirrorPlace gives it.
EMirrorPlace MirrorFolderPlace(const std::string& root, const std::string& inputFolder, std::string& folder);

// Makes the folders of `relative` ("a/b") below the folder `base`, each as
// needed, and opens the last one, entering each from the one above without
// following a link: a descriptor (O_DIRECTORY, close-on-exec) of a folder
// that lies below `base` whatever the folders hold, or -1 with errno set.
// bLink is then true when a link (or anything else that is no folder)
// stands where one of the folders goes.
int OpenMirroredFolder(const std::string& base, const std::string& relative, bool& bLink);
