#include "terminal/ui/look/fonts.h"

#include "terminal/ui/look/look_resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace revodivi::ui::look {

namespace {

constexpr std::array kLatinFaces{
    "fonts/PlusJakartaSans-Regular.ttf",
    "fonts/PlusJakartaSans-SemiBold.ttf",
    "fonts/PlusJakartaSans-Bold.ttf",
    "fonts/PlusJakartaSans-ExtraBold.ttf",
};

constexpr std::array kArabicFaces{
    "fonts/NotoSansArabic-Regular.ttf",
    "fonts/NotoSansArabic-SemiBold.ttf",
    "fonts/NotoSansArabic-Bold.ttf",
    "fonts/NotoSansArabic-ExtraBold.ttf",
};

/// Where a table of a TrueType file starts and how long it is, and where
/// its record in the table directory is.
struct TableSpan {
    qsizetype offset;
    qsizetype length;
    qsizetype record;
};

quint16 read16(const QByteArray& data, qsizetype at) {
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(data.constData()) + at);
}

void write16(QByteArray& data, qsizetype at, int value) {
    qToBigEndian<quint16>(static_cast<quint16>(value), data.data() + at);
}

void append16(QByteArray& data, int value) {
    const qsizetype at = data.size();
    data.resize(at + 2);
    write16(data, at, value);
}

void padToFour(QByteArray& data) {
    data.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
}

std::optional<TableSpan> findTable(const QByteArray& face, const char* tag) {
    constexpr qsizetype kDirectoryStart = 12;
    constexpr qsizetype kRecordSize = 16;
    if (face.size() < kDirectoryStart)
        return std::nullopt;
    const qsizetype tables = read16(face, 4);
    for (qsizetype index = 0; index < tables; ++index) {
        const qsizetype record = kDirectoryStart + index * kRecordSize;
        if (record + kRecordSize > face.size())
            return std::nullopt;
        if (std::memcmp(face.constData() + record, tag, 4) != 0)
            continue;
        const auto* entry = reinterpret_cast<const uchar*>(face.constData()) + record;
        const TableSpan span{qFromBigEndian<quint32>(entry + 8),
                             qFromBigEndian<quint32>(entry + 12), record};
        if (span.offset + span.length > face.size())
            return std::nullopt;
        return span;
    }
    return std::nullopt;
}

/// Sets the line metrics the renderers read: the horizontal header, and the
/// typographic and Windows values of the OS/2 table, with no line gap.
std::optional<QByteArray> withLineBox(QByteArray face, double ascent, double descent) {
    const std::optional<TableSpan> head = findTable(face, "head");
    const std::optional<TableSpan> hhea = findTable(face, "hhea");
    const std::optional<TableSpan> os2 = findTable(face, "OS/2");
    if (!head || !hhea || !os2 || head->length < 20 || hhea->length < 10 || os2->length < 78)
        return std::nullopt;
    const int unitsPerEm = read16(face, head->offset + 18);
    if (unitsPerEm == 0)
        return std::nullopt;
    const int above = static_cast<int>(std::lround(ascent * unitsPerEm));
    const int below = static_cast<int>(std::lround(descent * unitsPerEm));
    write16(face, hhea->offset + 4, above);
    write16(face, hhea->offset + 6, -below);
    write16(face, hhea->offset + 8, 0);
    write16(face, os2->offset + 68, above);
    write16(face, os2->offset + 70, -below);
    write16(face, os2->offset + 72, 0);
    write16(face, os2->offset + 74, above);
    write16(face, os2->offset + 76, below);
    return face;
}

/// The face's naming table with every family name (name IDs 1 and 16) set
/// to `family`. Records tied to language tags are left out with the tags.
std::optional<QByteArray> renamedNameTable(const QByteArray& face, const TableSpan& table,
                                           const QString& family) {
    constexpr qsizetype kHeaderSize = 6;
    constexpr qsizetype kRecordSize = 12;
    if (table.length < kHeaderSize)
        return std::nullopt;
    const qsizetype count = read16(face, table.offset + 2);
    const qsizetype storage = table.offset + read16(face, table.offset + 4);
    if (kHeaderSize + count * kRecordSize > table.length)
        return std::nullopt;
    QByteArray utf16(family.size() * 2, Qt::Uninitialized);
    for (qsizetype index = 0; index < family.size(); ++index)
        write16(utf16, index * 2, family.at(index).unicode());
    QByteArray records;
    QByteArray strings;
    int kept = 0;
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype record = table.offset + kHeaderSize + index * kRecordSize;
        const int platform = read16(face, record);
        const int encoding = read16(face, record + 2);
        const int language = read16(face, record + 4);
        const int nameId = read16(face, record + 6);
        const qsizetype length = read16(face, record + 8);
        const qsizetype start = storage + read16(face, record + 10);
        if (language >= 0x8000)
            continue;
        QByteArray name;
        if (nameId == 1 || nameId == 16) {
            // The Macintosh platform's names are single-byte, the others UTF-16.
            name = platform == 1 ? family.toLatin1() : utf16;
        } else {
            if (start + length > table.offset + table.length)
                return std::nullopt;
            name = face.mid(start, length);
        }
        for (const int field : {platform, encoding, language, nameId, static_cast<int>(name.size()),
                                static_cast<int>(strings.size())})
            append16(records, field);
        strings += name;
        ++kept;
    }
    QByteArray renamed;
    append16(renamed, 0);
    append16(renamed, kept);
    append16(renamed, static_cast<int>(kHeaderSize + records.size()));
    return renamed + records + strings;
}

/// The face with the family name `family`. The new naming table goes at the
/// end of the file; the old one stays where it was, no longer referred to.
std::optional<QByteArray> withFamilyName(QByteArray face, const QString& family) {
    const std::optional<TableSpan> name = findTable(face, "name");
    if (!name)
        return std::nullopt;
    const std::optional<QByteArray> table = renamedNameTable(face, *name, family);
    if (!table)
        return std::nullopt;
    padToFour(face);
    qToBigEndian<quint32>(static_cast<quint32>(face.size()), face.data() + name->record + 8);
    qToBigEndian<quint32>(static_cast<quint32>(table->size()), face.data() + name->record + 12);
    face += *table;
    padToFour(face);
    return face;
}

QString resourcePath(const char* face) {
    return lookResourcePath(QString::fromLatin1(face));
}

bool registerFace(const char* path, const QString& family, bool tightLineBox) {
    QFile file(resourcePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::optional<QByteArray> face = withFamilyName(file.readAll(), family);
    if (face && tightLineBox)
        face = withLineBox(*face, kArabicAscent, kArabicDescent);
    return face && QFontDatabase::addApplicationFontFromData(*face) >= 0;
}

} // namespace

bool registerBundledFonts() {
    static const bool allRegistered = [] {
        ensureLookResources();
        bool all = true;
        for (const char* face : kLatinFaces)
            all = registerFace(face, kLatinFamily, /*tightLineBox=*/false) && all;
        for (const char* face : kArabicFaces)
            all = registerFace(face, kArabicFamily, /*tightLineBox=*/true) && all;
        return all;
    }();
    return allRegistered;
}

QStringList bundledFamilies(Script script) {
    if (script == Script::Arabic)
        return {kArabicFamily, kLatinFamily};
    return {kLatinFamily, kArabicFamily};
}

QFont uiFont(Script script, int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(bundledFamilies(script));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont sectionTitleFont(Script script) {
    QFont font = uiFont(script, kCaptionPixelSize, QFont::Bold);
    if (script == Script::Latin)
        font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

QFont pairCodeFont() {
    QFont font = uiFont(Script::Latin, 17, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

} // namespace revodivi::ui::look
