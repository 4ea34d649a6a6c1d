/*
 * Parses a TrueType file into views of its tables, answers glyph and advance queries from them,
 * and writes a smaller font file with chosen glyphs. Read must succeed first: it checks the table
 * sizes that the later lookups rely on and picks the character map that Glyph searches. Subset
 * collects glyphs through Glyph, GlyphData and Components, renumbers them, then rebuilds the
 * tables that depend on glyph numbers and copies the others. The face holds views, not copies, so
 * the bytes given to Read must outlive it. The file's numbers are big-endian, which the small read
 * and write helpers take care of.
 */
#include "common/TrueType.h"

#include <algorithm>
#include <set>

extern const unsigned char WindowFaceBytes[];
extern const std::size_t WindowFaceBytesSize;

namespace {

// A byte past the end reads as 0, so the parsers above this can meet a truncated table without a
// bounds check at each field.
unsigned U8(std::string_view s, std::size_t at) { return at < s.size() ? static_cast<unsigned char>(s[at]) : 0; }
unsigned U16(std::string_view s, std::size_t at) { return (U8(s, at) << 8) | U8(s, at + 1); }
// The 16-bit cast brings the sign back: 0xFFFF reads as -1.
int S16(std::string_view s, std::size_t at) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(s, at))); }
std::uint32_t U32(std::string_view s, std::size_t at)
{
    return (static_cast<std::uint32_t>(U16(s, at)) << 16) | U16(s, at + 2);
}

void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}
// Overwrites in place without a bounds check, unlike the readers: the two bytes at the given place
// must exist already.
void Set16(std::string& s, std::size_t at, unsigned v)
{
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}
void Set32(std::string& s, std::size_t at, std::uint32_t v)
{
    Set16(s, at, v >> 16);
    Set16(s, at + 2, v & 0xFFFF);
}

// The table checksum: the sum of its big-endian 32-bit words, zero-padded.
std::uint32_t CheckSum(std::string_view s)
{
    std::uint32_t sum = 0;
    // The last word may run past the end; U32 supplies the zero padding there. The sum wraps
    // modulo 2^32, as the format wants.
    for (std::size_t i = 0; i < s.size(); i += 4)
        sum += U32(s, i);
    return sum;
}

// A composite glyph's flags.
constexpr unsigned ArgsAreWords = 0x1, HaveScale = 0x8, MoreComponents = 0x20, HaveXYScale = 0x40,
                   HaveTwoByTwo = 0x80;

// The places of a composite glyph's component numbers, and the numbers.
std::vector<std::pair<std::size_t, unsigned>> Components(std::string_view glyph)
{
    std::vector<std::pair<std::size_t, unsigned>> out;
    // A negative contour count marks a composite glyph. Simple and empty glyphs give an empty
    // list.
    if (glyph.size() < 10 || S16(glyph, 0) >= 0)
        return out;
    std::size_t at = 10;
    // Set beforehand so that the loop reads the first component; after that each component's own
    // flags say whether another follows.
    unsigned flags = MoreComponents;
    while ((flags & MoreComponents) && at + 4 <= glyph.size()) {
        flags = U16(glyph, at);
        out.emplace_back(at + 2, U16(glyph, at + 2));
        // Steps over the flags and number (4 bytes) and the two arguments, then over the optional
        // scale. Flags 0x29 (words, scale, more) move on by 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        if (flags & HaveScale)
            at += 2;
        else if (flags & HaveXYScale)
            at += 4;
        else if (flags & HaveTwoByTwo)
            at += 8;
    }
    return out;
}

} // namespace

// An absent table comes back as an empty view, which the readers then see as zeros.
std::string_view TTrueTypeFace::Table(const char* tag) const
{
    const auto it = Tables.find(tag);
    return it == Tables.end() ? std::string_view{} : it->second;
}

// Fills a local face and moves it into place at the very end, so every early return leaves this
// face empty rather than half read.
bool TTrueTypeFace::Read(std::string_view file)
{
    *this = TTrueTypeFace{};
    const std::uint32_t version = U32(file, 0);
    if (file.size() < 12 || (version != 0x00010000 && version != 0x74727565 /* 'true' */))
        return false;
    const unsigned count = U16(file, 4);
    // The directory is a 12-byte header with 16 bytes per table.
    if (12 + 16 * static_cast<std::size_t>(count) > file.size())
        return false;
    std::map<std::string, std::string_view> tables;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
        const std::uint32_t offset = U32(file, rec + 8), length = U32(file, rec + 12);
        // The offset is compared first, so the subtraction cannot wrap; adding offset and length
        // in 32 bits could.
        if (offset > file.size() || length > file.size() - offset)
            return false;
        tables[std::string(file.substr(rec, 4))] = file.substr(offset, length);
    }
    for (const char* need : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap"})
        if (tables.find(need) == tables.end())
            return false;
    const std::string_view head = tables["head"], hhea = tables["hhea"], maxp = tables["maxp"];
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return false;
    TTrueTypeFace f;
    f.File = file;
    f.UnitsPerEm = static_cast<int>(U16(head, 18));
    f.XMin = S16(head, 36);
    f.YMin = S16(head, 38);
    f.XMax = S16(head, 40);
    f.YMax = S16(head, 42);
    f.LongLoca = S16(head, 50) != 0;
    f.Ascender = S16(hhea, 4);
    f.Descender = S16(hhea, 6);
    f.NumberOfHMetrics = U16(hhea, 34);
    f.NumGlyphs = U16(maxp, 4);
    // Later lookups count on these bounds: at least one advance to fall back on, and one more loca
    // entry than glyphs, since a glyph ends where the next begins.
    if (f.UnitsPerEm == 0 || f.NumGlyphs == 0 || f.NumberOfHMetrics == 0 || f.NumberOfHMetrics > f.NumGlyphs ||
        tables["hmtx"].size() < 4 * static_cast<std::size_t>(f.NumberOfHMetrics) ||
        tables["loca"].size() < (f.LongLoca ? 4u : 2u) * (f.NumGlyphs + 1))
        return false;
    // The cap height stands in OS/2 from its version 2 on, at byte 88; other faces keep the
    // ascender in its place.
    f.CapHeight = f.Ascender;
    if (const auto os2 = tables.find("OS/2"); os2 != tables.end() && os2->second.size() >= 90 && U16(os2->second, 0) >= 2)
        f.CapHeight = S16(os2->second, 88);
    // A signed 16.16 fixed-point number: 0xFFF40000 becomes -12.0.
    if (const auto post = tables.find("post"); post != tables.end() && post->second.size() >= 8)
        f.ItalicAngle = static_cast<std::int32_t>(U32(post->second, 4)) / 65536.0;
    // The PostScript name (name 6), Windows Unicode or Macintosh Roman.
    if (const auto name = tables.find("name"); name != tables.end()) {
        const std::string_view n = name->second;
        const unsigned records = U16(n, 2), strings = U16(n, 4);
        for (unsigned i = 0; i < records && f.PostScriptName.empty(); ++i) {
            const std::size_t r = 6 + 12 * static_cast<std::size_t>(i);
            if (r + 12 > n.size() || U16(n, r + 6) != 6)
                continue;
            const unsigned platform = U16(n, r), length = U16(n, r + 8), offset = U16(n, r + 10);
            const std::string_view s = n.substr(std::min<std::size_t>(n.size(), strings + offset), length);
            std::string out;
            // Platform 3 stores two bytes per character, so the loop takes the low byte of each
            // pair. Spaces, control characters, non-ASCII bytes, slashes and parentheses are
            // dropped, as they would break up a PostScript name.
            for (std::size_t k = platform == 3 ? 1 : 0; k < s.size(); k += platform == 3 ? 2 : 1)
                if (s[k] > 32 && s[k] < 127 && s[k] != '/' && s[k] != '(' && s[k] != ')')
                    out += s[k];
            f.PostScriptName = out;
        }
    }
    // The Unicode character map: format 12 (all planes) before format 4.
    const std::string_view cmap = tables["cmap"];
    const unsigned subtables = U16(cmap, 2);
    for (unsigned i = 0; i < subtables; ++i) {
        const std::size_t r = 4 + 8 * static_cast<std::size_t>(i);
        const unsigned platform = U16(cmap, r), encoding = U16(cmap, r + 2);
        const std::uint32_t offset = U32(cmap, r + 4);
        if (offset >= cmap.size() || !(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
            continue;
        const std::string_view sub = cmap.substr(offset);
        const unsigned format = U16(sub, 0);
        // A format 12 table replaces a format 4 one already taken, and format 4 is taken only
        // while nothing is, so the order of the subtables does not matter.
        if (format == 12 && sub.size() >= 16 && f.CmapFormat != 12) {
            f.CmapFormat = 12;
            f.CmapTable = sub.substr(0, std::min<std::size_t>(sub.size(), U32(sub, 4)));
        } else if (format == 4 && sub.size() >= 14 && f.CmapFormat == 0) {
            f.CmapFormat = 4;
            f.CmapTable = sub.substr(0, std::min<std::size_t>(sub.size(), U16(sub, 2)));
        }
    }
    if (f.CmapFormat == 0)
        return false;
    // The views point into the file's bytes and not into f, so they still hold after the moves.
    f.Tables = std::move(tables);
    *this = std::move(f);
    return true;
}

// Looks the character up in the subtable Read chose; whatever is not found leaves g at 0, the
// .notdef glyph.
unsigned TTrueTypeFace::Glyph(char32_t c) const
{
    const std::string_view t = CmapTable;
    unsigned g = 0;
    if (CmapFormat == 12) {
        const std::uint32_t groups = U32(t, 12);
        for (std::uint32_t i = 0; i < groups; ++i) {
            const std::size_t at = 16 + 12 * static_cast<std::size_t>(i);
            if (at + 12 > t.size())
                break;
            const std::uint32_t first = U32(t, at), last = U32(t, at + 4);
            if (c >= first && c <= last) {
                // Numbers run on within a group: with 0x41-0x5A starting at glyph 36, 0x43 is
                // glyph 38.
                g = U32(t, at + 8) + (c - first);
                break;
            }
        }
    } else if (CmapFormat == 4 && c <= 0xFFFF) {
        // The table stores twice the segment count. The extra 2 in starts skips a padding word
        // after the end codes.
        const std::size_t segments = U16(t, 6) / 2;
        const std::size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                          ranges = deltas + 2 * segments;
        for (std::size_t i = 0; i < segments; ++i) {
            // Segments are sorted by end code, so the first one ending at or after c is the sole
            // candidate; if it starts beyond c, the character is unmapped.
            if (c > U16(t, ends + 2 * i))
                continue;
            const unsigned start = U16(t, starts + 2 * i);
            if (c < start)
                break;
            const unsigned delta = U16(t, deltas + 2 * i), range = U16(t, ranges + 2 * i);
            if (range == 0) {
                // The delta works modulo 65536: 0x41 with delta 0xFFE3 gives 0x10024, masked to
                // glyph 36.
                g = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts bytes from its own position in the table, hence the
                // address built on ranges + 2 * i. A stored 0 means no glyph and must not get the
                // delta added.
                const unsigned raw = U16(t, ranges + 2 * i + range + 2 * (c - start));
                g = raw == 0 ? 0 : (raw + delta) & 0xFFFF;
            }
            break;
        }
    }
    // A number outside the face becomes .notdef, so callers can use the result as an index.
    return g < NumGlyphs ? g : 0;
}

int TTrueTypeFace::Advance(unsigned glyph) const
{
    if (NumberOfHMetrics == 0)
        return 0;
    // Glyphs past the last full metric share its advance, as in monospaced faces.
    return static_cast<int>(U16(Table("hmtx"), 4 * static_cast<std::size_t>(std::min(glyph, NumberOfHMetrics - 1))));
}

std::string_view TTrueTypeFace::GlyphData(unsigned glyph) const
{
    if (glyph >= NumGlyphs)
        return {};
    const std::string_view loca = Table("loca"), glyf = Table("glyf");
    // Short loca entries hold half the byte offset: 50 stands for byte 100.
    const std::size_t from = LongLoca ? U32(loca, 4 * glyph) : 2 * static_cast<std::size_t>(U16(loca, 2 * glyph));
    const std::size_t to = LongLoca ? U32(loca, 4 * (glyph + 1)) : 2 * static_cast<std::size_t>(U16(loca, 2 * (glyph + 1)));
    // Equal offsets mean a glyph without an outline, such as a space. Offsets out of order or past
    // the table are treated the same way.
    if (from >= to || to > glyf.size())
        return {};
    return glyf.substr(from, to - from);
}

TTrueTypeFace::TSubset TTrueTypeFace::Subset(const std::vector<char32_t>& characters) const
{
    TSubset s;
    if (NumGlyphs == 0)
        return s;
    // The glyphs: .notdef, those of the characters, then their components.
    std::map<unsigned, unsigned> renumbered;
    // Gives a glyph the next free number on first use and the same number afterwards; renumbered
    // and s.Glyphs must stay in step.
    auto use = [&](unsigned g) {
        if (renumbered.emplace(g, static_cast<unsigned>(s.Glyphs.size())).second)
            s.Glyphs.push_back(g);
        return renumbered[g];
    };
    // .notdef has to be glyph 0 of any face, so it goes in before the characters.
    use(0);
    std::set<char32_t> chars(characters.begin(), characters.end());
    for (char32_t c : chars)
        if (const unsigned g = Glyph(c); g != 0)
            s.Characters[c] = use(g);
    // The list grows while it is walked, which reaches components of components. A glyph enters
    // once, so the walk ends even if components refer to each other. Indexing is needed because
    // push_back may move the elements.
    for (std::size_t i = 0; i < s.Glyphs.size() && s.Glyphs.size() < 0xFFFF; ++i)
        for (const auto& [at, g] : Components(GlyphData(s.Glyphs[i])))
            if (g < NumGlyphs)
                use(g);
    const unsigned n = static_cast<unsigned>(s.Glyphs.size());

    // glyf and loca (long offsets), the components' numbers the new ones.
    std::string glyf, loca;
    for (unsigned g : s.Glyphs) {
        // The offset is noted before the glyph's data is added; the entry after the loop marks the
        // end of the last glyph.
        Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::string data(GlyphData(g));
        // Numbers are replaced in the copy at the same width, so the glyph's length and the places
        // found stay valid.
        for (const auto& [at, old] : Components(data))
            Set16(data, at, renumbered.count(old) ? renumbered[old] : 0);
        glyf += data;
        while (glyf.size() % 4)
            glyf += '\0';
    }
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    // Every glyph's advance and left side bearing.
    const std::string_view hmtxIn = Table("hmtx");
    std::string hmtx;
    for (unsigned g : s.Glyphs) {
        Put16(hmtx, static_cast<unsigned>(Advance(g)));
        // Left side bearings follow the advance in the full metrics, then stand alone. With 100
        // metrics, glyph 103 has its bearing at 400 + 2 * 3 = 406. The subset writes a full metric
        // for each glyph.
        const std::size_t lsb = g < NumberOfHMetrics ? 4 * static_cast<std::size_t>(g) + 2
                                                     : 4 * static_cast<std::size_t>(NumberOfHMetrics) +
                                                           2 * static_cast<std::size_t>(g - NumberOfHMetrics);
        Put16(hmtx, U16(hmtxIn, lsb));
    }
    // cmap: format 4 with a segment per character of the plane, and the end.
    std::vector<std::pair<unsigned, unsigned>> mapped;
    // s.Characters is a sorted map, which gives the ascending segments format 4 requires. 0xFFFF
    // is kept for the closing segment; characters above it stay in s.Characters without a cmap
    // entry.
    for (const auto& [c, g] : s.Characters)
        if (c < 0xFFFF)
            mapped.emplace_back(static_cast<unsigned>(c), g);
    const unsigned segments = static_cast<unsigned>(mapped.size()) + 1;
    // Binary search hints: twice the largest power of two within the segment count, and its
    // exponent. Five segments give 8, 2 and a remainder of 2.
    unsigned searchRange = 2, selector = 0;
    while (searchRange * 2 <= segments * 2) {
        searchRange *= 2;
        ++selector;
    }
    std::string sub;
    Put16(sub, 4);
    Put16(sub, 16 + 8 * segments);
    Put16(sub, 0);
    Put16(sub, 2 * segments);
    Put16(sub, searchRange);
    Put16(sub, selector);
    Put16(sub, 2 * segments - searchRange);
    for (const auto& [c, g] : mapped)
        Put16(sub, c);
    Put16(sub, 0xFFFF);
    Put16(sub, 0);
    for (const auto& [c, g] : mapped)
        Put16(sub, c);
    Put16(sub, 0xFFFF);
    // The delta that turns the character into its new glyph modulo 65536: glyph 3 for 0x41 is
    // stored as 0xFFC2.
    for (const auto& [c, g] : mapped)
        Put16(sub, (g - c) & 0xFFFF);
    // Sends 0xFFFF to glyph 0, as 0xFFFF + 1 wraps to 0.
    Put16(sub, 1);
    for (unsigned i = 0; i < segments; ++i)
        Put16(sub, 0);
    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, 1);
    Put32(cmap, 12);
    cmap += sub;

    std::map<std::string, std::string> out;
    out["glyf"] = glyf;
    out["loca"] = loca;
    out["hmtx"] = hmtx;
    out["cmap"] = cmap;
    out["head"] = std::string(Table("head"));
    // The whole-file adjustment must be 0 while the checksums are taken; it is filled in at the
    // end. The next line declares the long offsets written to loca above.
    Set32(out["head"], 8, 0);
    Set16(out["head"], 50, 1);
    out["hhea"] = std::string(Table("hhea"));
    // Every glyph got a full metric, so the metric count equals the glyph count.
    Set16(out["hhea"], 34, n);
    out["maxp"] = std::string(Table("maxp"));
    Set16(out["maxp"], 4, n);
    // post without glyph names (format 3).
    if (const std::string_view post = Table("post"); post.size() >= 32) {
        out["post"] = std::string(post.substr(0, 32));
        Set32(out["post"], 0, 0x00030000);
    }
    // The hinting and the names as they are.
    for (const char* tag : {"OS/2", "name", "cvt ", "fpgm", "prep", "gasp"})
        if (const std::string_view t = Table(tag); !t.empty())
            out[tag] = std::string(t);

    const unsigned tables = static_cast<unsigned>(out.size());
    // The same kind of search hints for the table directory: 12 tables give 8 and 3, written as
    // 128, 3 and 64.
    unsigned range = 1, shift = 0;
    while (range * 2 <= tables) {
        range *= 2;
        ++shift;
    }
    std::string file;
    Put32(file, 0x00010000);
    Put16(file, tables);
    Put16(file, range * 16);
    Put16(file, shift);
    Put16(file, tables * 16 - range * 16);
    std::size_t offset = 12 + 16 * static_cast<std::size_t>(tables), headAt = 0;
    std::string body;
    for (const auto& [tag, data] : out) { // std::map: the tags in ascending order
        file += tag;
        // Checksum and length are those of the data without padding; the zeros added below only
        // align the next table.
        Put32(file, CheckSum(data));
        Put32(file, static_cast<std::uint32_t>(offset + body.size()));
        Put32(file, static_cast<std::uint32_t>(data.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body += data;
        while (body.size() % 4)
            body += '\0';
    }
    file += body;
    // Chosen so that the finished file, adjustment included, sums to 0xB1B0AFBA.
    Set32(file, headAt + 8, 0xB1B0AFBAu - CheckSum(file));
    s.File = std::move(file);
    return s;
}

std::vector<char32_t> Utf8Characters(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // begin a sequence.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0;
        int k = 1;
        for (; ok && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // The smallest character each length may encode. Smaller ones are overlong, and surrogates
        // and values above 0x10FFFF are refused too. Testing ok first keeps -1 from being an
        // index.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        out.push_back(ok ? c : U'\uFFFD');
        // A broken sequence skips just the bytes that fitted: E2 82 followed by 'A' gives one
        // U+FFFD, then 'A' is read on its own.
        i += ok ? static_cast<std::size_t>(extra) + 1 : static_cast<std::size_t>(std::max(1, k));
    }
    return out;
}

std::string_view WindowFaceFile()
{
    return {reinterpret_cast<const char*>(WindowFaceBytes), WindowFaceBytesSize};
}

const TTrueTypeFace& WindowFace()
{
    // Built on the first call and shared afterwards. The built-in bytes last as long as the
    // program, as the face's views need.
    static const TTrueTypeFace face = [] {
        TTrueTypeFace f;
        f.Read(WindowFaceFile());
        return f;
    }();
    return face;
}
