// The document against its file on disk: Save replaces only what the studio
// itself read or wrote there, so an edit another program made in between is
// never lost unnoticed.
#include <filesystem>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/shot_error.h"
#include "media/atomic_file.h"
#include "media/media_error.h"
#include "media/regular_file.h"
#include "studio/document.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string refusal(Document::DiskChange change, const std::string& name) {
    const std::string copy = name + "~";
    switch (change) {
        case Document::DiskChange::Removed:
            return name + " was removed from disk since the studio read or last saved it; Save anyway writes it again";
        case Document::DiskChange::Created:
            return name + " was created on disk by another program since the studio started; Reload to take it, or "
                          "Save anyway to replace it (it is kept as " + copy + ")";
        default:
            return name + " was changed on disk by another program since the studio read or last saved it; Reload "
                          "to take that version, or Save anyway to replace it (it is kept as " + copy + ")";
    }
}

}  // namespace

// What the file holds now; nothing when there is no file there.
std::optional<std::string> Document::onDisk() const {
    std::error_code ec;
    if (!fs::exists(fs::status(savePath_, ec))) return std::nullopt;
    try {
        const std::vector<uint8_t> bytes = vmedia::readRegularFile(savePath_, savePath_ + ": ");
        return std::string(bytes.begin(), bytes.end());
    } catch (const vmedia::ReadError& e) {
        throw SaveRefused(std::string(e.what()) + "; the studio cannot tell whether another program changed it");
    }
}

Document::DiskChange Document::diskChange() const {
    const std::optional<std::string> now = onDisk();
    const bool expectsFile = !savedText_.empty();  // a new document's file is yet to be written
    if (!now) return expectsFile ? DiskChange::Removed : DiskChange::None;
    if (!expectsFile) return DiskChange::Created;
    return *now == savedText_ ? DiskChange::None : DiskChange::Changed;
}

Document::Saved Document::save(bool overOtherEdit) {
    const std::optional<std::string> now = onDisk();
    const SaveText next = saveText();
    const bool expectsFile = !savedText_.empty();
    // Another program's text, unless it is the very text about to be written.
    const bool otherEdit = (expectsFile ? !now || *now != savedText_ : now.has_value()) && !(now && *now == next.text);
    const std::string name = fs::path(savePath_).filename().string();
    if (otherEdit && !overOtherEdit) {
        const DiskChange change = !now ? DiskChange::Removed : expectsFile ? DiskChange::Changed : DiskChange::Created;
        throw SaveRefused(refusal(change, name));
    }
    Saved out;
    out.freshLayout = next.freshLayout;
    // What is replaced and not the studio's own last text: someone's edit, or
    // the layout and comments a fresh layout drops.
    if (now && (otherEdit || next.freshLayout) && *now != next.text) {
        vmedia::writeFileAtomically(savePath_ + "~", bytesOf(*now));
        out.keptCopy = name + "~";
    }
    vmedia::writeFileAtomically(savePath_, bytesOf(next.text));
    saved(next.text);
    return out;
}

void Document::reload() {
    const std::optional<std::string> now = onDisk();
    if (!now) throw EditRefused(savePath_ + ": there is no file to reload; Save writes it");
    Document fresh;
    fresh.name_ = name_;
    fresh.savePath_ = savePath_;
    fresh.folder_ = folder_;
    fresh.footage_ = footage_;
    try {
        fresh.savedRoot_ = vshot::parseOrderedJsonText(*now, savePath_, "a composition file");
    } catch (const vshot::CompositionError& e) {
        throw EditRefused(e.what());
    }
    fresh.commit(fresh.savedRoot_);
    fresh.savedText_ = *now;
    *this = std::move(fresh);
}

}  // namespace studio
