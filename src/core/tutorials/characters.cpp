/*
 * Finds voice clips in the resource tree, by walking folders or by building the path of a key's
 * clip. find_clips gathers a list of slash-separated paths, and clip_for_text searches such a list
 * by file name, so the list's order decides which of two equally named clips is used.
 */
#include "core/tutorials/characters.h"

#include "core/paths.h"
#include "core/text.h"

namespace zerbavo::tutorials {

namespace fs = std::filesystem;

namespace {

bool hidden(const fs::path& entry) {
    const std::string name = paths::to_utf8(entry.filename());
    return name.empty() || name.front() == '.';
}

void search(const fs::path& folder, const std::string& relative, std::vector<std::string>& found) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // A folder that cannot be opened, or an error midway, ends the loop without throwing; entries
    // listed so far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!hidden(it->path())) entries.push_back(*it);
    // Subfolders wait until this folder's own clips are in, so "a/x.wav" comes before "a/b/x.wav"
    // and wins in clip_for_text.
    std::vector<fs::directory_entry> folders;
    for (const fs::directory_entry& entry : entries) {
        std::error_code kind;
        const std::string name = paths::to_utf8(entry.path().filename());
        if (entry.is_directory(kind))
            folders.push_back(entry);
        else if (entry.is_regular_file(kind) && text::is_clip_file_name(name))
            found.push_back(relative + "/" + name);
    }
    for (const fs::directory_entry& entry : folders)
        search(entry.path(), relative + "/" + paths::to_utf8(entry.path().filename()), found);
}

}  // namespace

std::vector<std::string> find_clips(std::string_view folder) {
    std::vector<std::string> found;
    std::string relative(folder);
    // search joins with "/" and clip_for_text cuts at the last "/", so "tutorials\keys\" has to
    // become "tutorials/keys".
    for (char& c : relative)
        if (c == '\\') c = '/';
    while (relative.ends_with('/')) relative.pop_back();
    search(paths::resource_path(folder), relative, found);
    return found;
}

std::optional<std::string> clip_for_text(const std::vector<std::string>& clips,
                                         std::string_view text) {
    const std::string wanted = text::clip_file_name(text);
    for (const std::string& clip : clips) {
        // A path without a slash is compared whole.
        const std::size_t slash = clip.find_last_of('/');
        if (std::string_view(clip).substr(slash == std::string::npos ? 0 : slash + 1) == wanted)
            return clip;
    }
    return std::nullopt;
}

std::optional<std::string> key_clip(int key_code) {
    // Key code 65 gives "tutorials/keys/65.wav".
    std::string clip = "tutorials/keys/" + text::clip_file_name(std::to_string(key_code));
    std::error_code error;
    if (!fs::is_regular_file(paths::resource_path(clip), error)) return std::nullopt;
    return clip;
}

}  // namespace zerbavo::tutorials
