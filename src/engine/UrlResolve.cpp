// Resolving a reference against a base URL: the reference split into its
// five parts (scheme, authority, path, query, fragment), the parts it lacks
// taken from the base, the path's dot segments removed, the parts joined.

#include "engine/UrlResolve.h"

#include <algorithm>

namespace {

// The parts of a URL or reference; a part that is absent is not defined,
// which differs from an empty one ("http://a?" has an empty query).
struct SUrlParts {
    std::string_view m_scheme;
    std::string_view m_authority;
    std::string_view m_path;
    std::string_view m_query;
    std::string_view m_fragment;
    bool m_bScheme = false;
    bool m_bAuthority = false;
    bool m_bQuery = false;
    bool m_bFragment = false;
};

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether text[0, n) is a scheme: a letter, then letters, digits, '+', '-'
// and '.'.
bool IsScheme(std::string_view text)
{
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    for (char c : text) {
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

SUrlParts SplitUrl(std::string_view text)
{
    SUrlParts parts;
    // The scheme: the bytes before the first ':', if none of '/', '?' and
    // '#' comes first and they make a scheme.
    const size_t colon = text.find_first_of(":/?#");
    if (colon != std::string_view::npos && text[colon] == ':' && IsScheme(text.substr(0, colon))) {
        parts.m_bScheme = true;
        parts.m_scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.size() >= 2 && text[0] == '/' && text[1] == '/') {
        text.remove_prefix(2);
        const size_t stop = std::min(text.find_first_of("/?#"), text.size());
        parts.m_bAuthority = true;
        parts.m_authority = text.substr(0, stop);
        text.remove_prefix(stop);
    }
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        parts.m_bFragment = true;
        parts.m_fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    const size_t question = text.find('?');
    if (question != std::string_view::npos) {
        parts.m_bQuery = true;
        parts.m_query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    parts.m_path = text;
    return parts;
}

// The output of RemoveDotSegments without its last segment and the '/'
// before it.
void DropLastSegment(std::string& output)
{
    const size_t slash = output.rfind('/');
    output.resize(slash == std::string::npos ? 0 : slash);
}

}  // namespace

std::string RemoveDotSegments(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            DropLastSegment(output);
        } else if (input == "/..") {
            input = "/";
            DropLastSegment(output);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The first segment, with the '/' ahead of it, goes to the output.
            const size_t stop = std::min(input.find('/', 1), input.size());
            output.append(input.substr(0, stop));
            input.remove_prefix(stop);
        }
    }
    return output;
}

std::string ResolveUrl(std::string_view baseText, std::string_view referenceText)
{
    const SUrlParts base = SplitUrl(baseText);
    const SUrlParts reference = SplitUrl(referenceText);
    SUrlParts target;
    std::string path;
    if (reference.m_bScheme) {
        target = reference;
        path = RemoveDotSegments(reference.m_path);
    } else {
        if (reference.m_bAuthority) {
            target = reference;
            path = RemoveDotSegments(reference.m_path);
        } else {
            if (reference.m_path.empty()) {
                path = base.m_path;
                target.m_bQuery = reference.m_bQuery || base.m_bQuery;
                target.m_query = reference.m_bQuery ? reference.m_query : base.m_query;
            } else {
                if (reference.m_path[0] == '/') {
                    path = RemoveDotSegments(reference.m_path);
                } else {
                    // Merged: behind the base path's last '/', or behind a
                    // '/' where the base has an authority and no path.
                    std::string merged;
                    if (base.m_bAuthority && base.m_path.empty()) {
                        merged = "/";
                    } else {
                        const size_t slash = base.m_path.rfind('/');
                        if (slash != std::string_view::npos)
                            merged = base.m_path.substr(0, slash + 1);
                    }
                    merged.append(reference.m_path);
                    path = RemoveDotSegments(merged);
                }
                target.m_bQuery = reference.m_bQuery;
                target.m_query = reference.m_query;
            }
            target.m_bAuthority = base.m_bAuthority;
            target.m_authority = base.m_authority;
        }
        target.m_bScheme = base.m_bScheme;
        target.m_scheme = base.m_scheme;
    }
    target.m_bFragment = reference.m_bFragment;
    target.m_fragment = reference.m_fragment;

    std::string result;
    result.reserve(baseText.size() + referenceText.size());
    if (target.m_bScheme) {
        result.append(target.m_scheme);
        result.push_back(':');
    }
    if (target.m_bAuthority) {
        result.append("//");
        result.append(target.m_authority);
    }
    result.append(path);
    if (target.m_bQuery) {
        result.push_back('?');
        result.append(target.m_query);
    }
    if (target.m_bFragment) {
        result.push_back('#');
        result.append(target.m_fragment);
    }
    return result;
}
