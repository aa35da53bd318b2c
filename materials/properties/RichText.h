#pragma once
// The stored text of descriptions. A description keeps rich text in its blob "strings": written always as HTML in
// UTF-8 (the rich text of Qt, pictures embedded as data addresses); read from HTML, from RTF (what older catalogs
// and imported descriptions hold: a blob beginning "{\rtf") through the reader below, or from plain text (UTF-8,
// else Windows-1251). The plain text of a description (checksums, "descriptionAsString", typed data streams) is
// always taken from the same document, so a blob and its re-saved HTML give one text.
//
//   QTextDocument document;
//   LoadDescriptionDocument(blob, document);
//   QByteArray stored = SaveDescriptionDocument(document);   // throws EMaterialsError for a picture it cannot store

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace materials {

// Replaces the document's content with the blob's text; the modified flag is cleared. Pictures are read through
// the suite's picture guard (a damaged or oversized one shows as nothing); `pictures` false: none is decoded (a
// document read for its text).
void LoadDescriptionDocument(const QByteArray& blob, QTextDocument& document, bool pictures = true);
// The HTML (UTF-8) of the document with every picture embedded. A picture the document cannot give as an image
// raises an error naming it; the document stays as it was.
QByteArray SaveDescriptionDocument(const QTextDocument& document);
// The plain text of a stored blob (lines separated by "\n").
QString RichTextToPlainText(const QByteArray& blob);

// Whether the blob is RTF (it begins with "{\rtf", blanks before it allowed).
bool IsRtfText(const QByteArray& blob);
// Reads RTF into the document: groups, control words, "\'hh" in the code page of "\ansicpg" (Windows-1251 when
// none is given), "\uN" with the skip count of "\ucN", paragraphs, line breaks, tabs, bold, italic and underline;
// pictures, objects and the tables of fonts, colours, styles and information are skipped, as is every group marked
// "\*". A cut or malformed text yields what was read before the fault.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);

}  // namespace materials
