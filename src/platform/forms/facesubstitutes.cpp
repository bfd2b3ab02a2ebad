#include "platform/forms/facesubstitutes.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace quillet {

namespace {

// Debian's fonts-wine keeps its faces in a folder of its own that the font system does not search.
const QString ExtraFontFolder = QStringLiteral("/usr/share/wine/fonts");
const char* const ExtraFontFiles[]
    = { "tahoma.ttf", "tahomabd.ttf", "symbol.ttf", "webdings.ttf", "wingding.ttf" };

FaceSubstitute substitute(const char* face, const char* family)
{
    return { QString::fromLatin1(face), QString::fromLatin1(family) };
}

} // namespace

const std::vector<FaceSubstitute>& faceSubstitutes()
{
    // Debian package of each family in brackets.
    static const std::vector<FaceSubstitute> table {
        // A decorative display face; no free one is close, so a broad serif with strong capitals.
        // [fonts-urw-base35]
        substitute("Algerian", "URW Bookman"),
        // Metric twin: same widths, so lines break and align as in the original.
        // [fonts-liberation2]
        substitute("Arial", "Liberation Sans"),
        // A free redrawing of the same informal hand. [fonts-comic-neue]
        substitute("Comic Sans MS", "Comic Neue"),
        // Metric twin, fixed width. [fonts-liberation2]
        substitute("Courier New", "Liberation Mono"),
        // A Devanagari face (its own legacy encoding); a Unicode Devanagari face draws the script.
        // [fonts-noto-core]
        substitute("DevLys 010", "Noto Sans Devanagari"),
        // A Syriac face in the Estrangela style. [fonts-noto-core]
        substitute("Estrangelo Edessa", "Noto Sans Syriac"),
        // An American grotesque; the free grotesque of the same family of designs.
        // [fonts-urw-base35]
        substitute("Franklin Gothic ", "Nimbus Sans"),
        // A Telugu face. [fonts-noto-core]
        substitute("Gautami", "Noto Sans Telugu"),
        // A serif made for the screen with a large x-height, as Georgia is. [fonts-noto-core]
        substitute("Georgia", "Noto Serif"),
        // A heavy condensed display sans; the narrowest free grotesque. [fonts-urw-base35]
        substitute("Impact", "Nimbus Sans Narrow"),
        // A Devanagari face in a legacy encoding, like DevLys 010. [fonts-noto-core]
        substitute("Kruti Dev 010", "Noto Sans Devanagari"),
        // A Tamil face. [fonts-noto-core]
        substitute("Latha", "Noto Sans Tamil"),
        // Fixed width, a humanist sans for the screen. [fonts-dejavu-core]
        substitute("Lucida Console", "DejaVu Sans Mono"),
        // A humanist sans covering many scripts. [fonts-dejavu-core]
        substitute("Lucida Sans Unicode", "DejaVu Sans"),
        // The Unicode Devanagari face. [fonts-noto-core]
        substitute("Mangal", "Noto Sans Devanagari"),
        // A plain grotesque of the same design family as Arial. [fonts-liberation2]
        substitute("Microsoft Sans Serif", "Liberation Sans"),
        // A Thaana face. [fonts-noto-core]
        substitute("MV Boli", "Noto Sans Thaana"),
        // Metric look-alike of the same old-style serif. [fonts-urw-base35]
        substitute("Palatino Linotype", "P052"),
        // A Gurmukhi face. [fonts-noto-core]
        substitute("Raavi", "Noto Sans Gurmukhi"),
        // A Gujarati face. [fonts-noto-core]
        substitute("Shruti", "Noto Sans Gujarati"),
        // A serif for Armenian and Georgian; this one draws both scripts and Latin.
        // [fonts-dejavu-core]
        substitute("Sylfaen", "DejaVu Serif"),
        // Symbol faces keep their own encoding: letters typed show as Greek and symbols.
        // [fonts-wine]
        substitute("Symbol", "Symbol"),
        // Metric twin, an outline face, the forms' face too (see formFont). [fonts-wine]
        substitute("Tahoma", "Tahoma"),
        // Metric twin. [fonts-liberation2]
        substitute("Times New Roman", "Liberation Serif"),
        // A humanist sans for the screen. [fonts-noto-core]
        substitute("Trebuchet MS", "Noto Sans"),
        // A Kannada face. [fonts-noto-core]
        substitute("Tunga", "Noto Sans Kannada"),
        // The free face drawn on the same wide, open screen proportions. [fonts-dejavu-core]
        substitute("Verdana", "DejaVu Sans"),
        // Picture faces with the same encoding, so the same keys give the same pictures.
        // [fonts-wine]
        substitute("Webdings", "Webdings"),
        substitute("Wingdings", "Wingdings"),
    };
    return table;
}

void installFaceSubstitutes()
{
    static const bool installed = [] {
        const QDir folder(ExtraFontFolder);
        for (const char* file : ExtraFontFiles) {
            const QString path = folder.filePath(QString::fromLatin1(file));
            // A missing look-alike leaves its face to the font system's own fallback.
            if (QFileInfo::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
        for (const FaceSubstitute& entry : faceSubstitutes()) {
            // Fonts drop blanks around a family name before they look it up.
            if (entry.family != entry.face)
                QFont::insertSubstitution(entry.face.trimmed(), entry.family);
        }
        return true;
    }();
    Q_UNUSED(installed);
}

QFont formFont()
{
    installFaceSubstitutes();
    // The older form face's free twin has bitmaps at three pixel sizes only, which draw cramped
    // glyphs far apart at any other scale; this dialog face was drawn to the same widths at 8
    // points, and its twin is an outline face that scales.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    return font;
}

} // namespace quillet
