#include "workbook/shared/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "workbook/limits.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;

void InitGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged file makes libgsf warn on stderr (and fail its own checks); we report it as
        // an error of our own.
        g_log_set_handler(
            "libgsf:msole",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

template <class T>
struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref<T>>;

bool IsStorage(GsfInput* input) {
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// Reads a whole stream, refusing one larger than `limit`.
WorkbookResult<std::string> ReadAll(GsfInput* input, size_t limit, const std::string& name) {
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0 || static_cast<uint64_t>(size) > limit)
        return MakeError(Code::kTooLarge, "the stream " + name + " is larger than allowed");
    std::string data(static_cast<size_t>(size), '\0');
    size_t have = 0;
    while (have < data.size()) {
        const size_t n = std::min<size_t>(data.size() - have, 65536);
        if (!gsf_input_read(input, n, reinterpret_cast<guint8*>(data.data() + have)))
            return MakeError(Code::kDamaged, "the stream " + name + " cannot be read to its end");
        have += n;
    }
    return data;
}

// What can be read of a stream whose sector chain breaks off before its end (all of it when it
// does not): no reader gets more out of it. Reads sector by sector from the break on.
std::string ReadReadable(GsfInput* input, size_t size) {
    std::string data(size, '\0');
    size_t have = 0;
    for (size_t step = 65536; have < data.size();) {
        const size_t n = std::min(data.size() - have, step);
        if (gsf_input_read(input, n, reinterpret_cast<guint8*>(data.data() + have))) {
            have += n;
        } else if (step > 512) {
            step = 512;
            gsf_input_seek(input, static_cast<gsf_off_t>(have), G_SEEK_SET);
        } else {
            break;
        }
    }
    data.resize(have);
    return data;
}

// How deep storages nest inside `in`, up to `limit`: the copy of a file recurses as deep.
int StorageDepth(GsfInfile* in, int limit) {
    int deepest = 0;
    const int n = gsf_infile_num_children(in);
    for (int i = 0; i < n && deepest < limit; ++i) {
        GPtr<GsfInput> child(gsf_infile_child_by_index(in, i));
        if (child && IsStorage(child.get()))
            deepest = std::max(deepest, 1 + StorageDepth(GSF_INFILE(child.get()), limit - 1));
    }
    return deepest;
}

constexpr int kMaxStorageDepth = 64;

uint32_t Le32(std::string_view d, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24);
}

// The root of the directory (its first entry) has no siblings. A damaged file may name some:
// libgsf reads each with no parent to keep it, so it loses the memory (some hundred bytes per
// file), and an entry it met there it will not take as the root's child, so a workbook stream
// named that way goes missing. Other readers (xlrd) pass over such siblings, and so does this
// one: a copy of the file without them, when the file has any.
constexpr size_t kRootLeft = 68, kRootRight = 72;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

std::optional<size_t> RootEntryAt(std::string_view bytes) {
    const unsigned shift =
        static_cast<unsigned char>(bytes[30]) | (static_cast<unsigned char>(bytes[31]) << 8);
    if (shift < 6 || shift > 30)
        return std::nullopt;  // libgsf refuses the sector size
    const uint64_t at = std::max<uint64_t>(512, uint64_t{1} << shift) + (uint64_t{Le32(bytes, 48)} << shift);
    if (at + 128 > bytes.size())
        return std::nullopt;
    return static_cast<size_t>(at);
}

std::optional<std::string> WithoutRootSiblings(std::string_view bytes) {
    const auto root = RootEntryAt(bytes);
    if (!root || (Le32(bytes, *root + kRootLeft) == kNoEntry && Le32(bytes, *root + kRootRight) == kNoEntry))
        return std::nullopt;
    std::string copy(bytes);
    copy.replace(*root + kRootLeft, 8, 8, '\xFF');
    return copy;
}

}  // namespace

struct CompoundFile::Impl {
    std::string mended;  // the file without its root's siblings, when it had any
    GPtr<GsfInfile> root;
    unsigned bigBlock = 512;
};

CompoundFile::CompoundFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompoundFile::~CompoundFile() = default;

bool CompoundFile::HasSignature(std::string_view bytes) {
    return bytes.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

WorkbookResult<std::unique_ptr<CompoundFile>> CompoundFile::Open(std::string_view bytes) {
    InitGsf();
    if (!HasSignature(bytes) || bytes.size() < 512)
        return MakeError(Code::kNotWorkbook, "not a compound file");
    auto impl = std::make_unique<Impl>();
    if (auto mended = WithoutRootSiblings(bytes)) {
        impl->mended = std::move(*mended);
        bytes = impl->mended;
    }
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                              static_cast<gsf_off_t>(bytes.size()), FALSE));
    GError* err = nullptr;
    impl->root.reset(gsf_infile_msole_new(input.get(), &err));
    if (!impl->root) {
        std::string reason = err && err->message ? err->message : "unknown reason";
        if (err)
            g_error_free(err);
        return MakeError(Code::kDamaged, "the compound file is damaged: " + reason);
    }
    // Refused here rather than when the file is written again: a file that opens can be written.
    if (StorageDepth(impl->root.get(), kMaxStorageDepth + 1) > kMaxStorageDepth)
        return MakeError(Code::kDamaged, "the compound file's storages nest too deep");
    // Sector size 2^shift, from the header; the copy is written with the same.
    const unsigned shift =
        static_cast<unsigned char>(bytes[30]) | (static_cast<unsigned char>(bytes[31]) << 8);
    impl->bigBlock = shift == 12 ? 4096 : 512;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(impl)));
}

std::vector<std::string> CompoundFile::RootNames() const {
    std::vector<std::string> names;
    const int n = gsf_infile_num_children(impl_->root.get());
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(impl_->root.get(), i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

WorkbookResult<std::optional<std::string>> CompoundFile::ReadStream(const std::string& name,
                                                                    size_t limit) const {
    const int n = gsf_infile_num_children(impl_->root.get());
    for (int i = 0; i < n; ++i) {
        const char* childName = gsf_infile_name_by_index(impl_->root.get(), i);
        if (!childName || strcasecmp(childName, name.c_str()) != 0)
            continue;
        GPtr<GsfInput> child(gsf_infile_child_by_index(impl_->root.get(), i));
        if (!child)
            return MakeError(Code::kDamaged, "the stream " + name + " cannot be opened");
        if (IsStorage(child.get()))
            continue;
        auto data = ReadAll(child.get(), limit, name);
        if (!data)
            return data.error();
        return std::optional<std::string>(std::move(*data));
    }
    return std::optional<std::string>();
}

namespace {

struct CopyState {
    size_t copied = 0;
};

WorkbookStatus CopyStorage(GsfInfile* in, GsfOutfile* out, const std::string* replaceName,
                           std::string_view data, CopyState& state, int depth) {
    if (depth > kMaxStorageDepth)
        return MakeError(Code::kDamaged, "the compound file's storages nest too deep");
    const int n = gsf_infile_num_children(in);
    // The replaced stream goes first, so that a small workbook gets the first sectors of the
    // mini stream, as Excel and LibreOffice write it (some readers find it only there).
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        const char* nameC = gsf_infile_name_by_index(in, i);
        const bool replaced = replaceName && nameC && strcasecmp(nameC, replaceName->c_str()) == 0;
        order.insert(replaced ? order.begin() : order.end(), i);
    }
    for (int i : order) {
        const char* nameC = gsf_infile_name_by_index(in, i);
        const std::string name = nameC ? nameC : "";
        GPtr<GsfInput> child(gsf_infile_child_by_index(in, i));
        // A stream whose sectors cannot be found at all is kept as an empty stream of its name.
        const bool storage = child && IsStorage(child.get());
        GPtr<GsfOutput> sub(gsf_outfile_new_child(out, name.c_str(), storage));
        if (!sub)
            return MakeError(Code::kSaveFailed, "cannot write the entry " + name);
        if (storage) {
            guint8 clsid[16];
            if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), clsid))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(sub.get()), clsid);
            if (auto copied = CopyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(sub.get()), nullptr, {}, state,
                                          depth + 1);
                !copied)
                return copied.error();
        } else if (replaceName && strcasecmp(name.c_str(), replaceName->c_str()) == 0) {
            if (!gsf_output_write(sub.get(), data.size(), reinterpret_cast<const guint8*>(data.data())))
                return MakeError(Code::kSaveFailed, "cannot write the stream " + name);
        } else if (child) {
            const gsf_off_t size = gsf_input_size(child.get());
            if (size < 0 || static_cast<uint64_t>(size) > workbook_limits::kMaxFileBytes)
                return MakeError(Code::kTooLarge, "the stream " + name + " is larger than allowed");
            const std::string bytes = ReadReadable(child.get(), static_cast<size_t>(size));
            state.copied += bytes.size();
            if (state.copied > 2 * workbook_limits::kMaxFileBytes)
                return MakeError(Code::kTooLarge, "the compound file's streams are larger than allowed");
            if (!bytes.empty() &&
                !gsf_output_write(sub.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data())))
                return MakeError(Code::kSaveFailed, "cannot write the stream " + name);
        }
        if (!gsf_output_close(sub.get()))
            return MakeError(Code::kSaveFailed, "cannot write the entry " + name);
    }
    return Done{};
}

}  // namespace

WorkbookResult<std::string> CompoundFile::WithStream(const std::string& name, std::string_view data) const {
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    GPtr<GsfOutfile> out(gsf_outfile_msole_new_full(memory.get(), impl_->bigBlock, 64));
    if (!out)
        return MakeError(Code::kSaveFailed, "cannot start a compound file");
    guint8 clsid[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(impl_->root.get()), clsid))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), clsid);
    CopyState state;
    auto copied = CopyStorage(impl_->root.get(), out.get(), &name, data, state, 0);
    const bool closed = gsf_output_close(GSF_OUTPUT(out.get()));
    if (!copied)
        return copied.error();
    if (!closed)
        return MakeError(Code::kSaveFailed, "cannot finish the compound file");
    const gsf_off_t size = gsf_output_size(memory.get());
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    if (size < 0 || (!bytes && size > 0))
        return MakeError(Code::kSaveFailed, "cannot finish the compound file");
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

WorkbookResult<std::string> CompoundFile::Single(const std::string& name, std::string_view data) {
    InitGsf();
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    GPtr<GsfOutfile> out(gsf_outfile_msole_new(memory.get()));
    if (!out)
        return MakeError(Code::kSaveFailed, "cannot start a compound file");
    GPtr<GsfOutput> stream(gsf_outfile_new_child(out.get(), name.c_str(), FALSE));
    const bool written =
        stream && gsf_output_write(stream.get(), data.size(), reinterpret_cast<const guint8*>(data.data())) &&
        gsf_output_close(stream.get());
    const bool closed = gsf_output_close(GSF_OUTPUT(out.get()));
    if (!written || !closed)
        return MakeError(Code::kSaveFailed, "cannot write a compound file");
    const gsf_off_t size = gsf_output_size(memory.get());
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

}  // namespace tvk
