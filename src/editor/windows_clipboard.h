// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

class QMimeData;

namespace tallyleaf::windowsclipboard {

// Line breaks on the Windows clipboard. Windows programs end clipboard lines
// with CR LF, and the platform turns every CR LF it reads from the clipboard
// into LF. So on Windows:
// - copying puts the note's characters on the clipboard with each bare LF
//   made CR LF; the note's own CR LF stays CR LF;
// - the same copy also carries the note's exact characters in a format of
//   the program's own, and a paste of it within Tallyleaf gives them back;
// - text from another program comes in with its line breaks (CR LF or LF)
//   made the note's line break: CR LF when the note's first line ends with
//   CR LF, LF otherwise.
// The editor uses these on Windows only; they are plain text functions so
// that they can be checked anywhere.

/// The format that carries the note's exact characters.
inline constexpr char NoteFormat[] = "application/x-tallyleaf-note";

/// Clipboard text for the note characters `noteText`: each LF without a CR
/// before it becomes CR LF.
QString outgoing(QStringView noteText);

/// Note characters for clipboard text `text` from another program: CR LF and
/// LF each become `lineBreak` (a lone CR is left as it is).
QString incoming(QStringView text, QStringView lineBreak);

/// Fills `data` with what a copy of `noteText` offers on Windows.
void fill(QMimeData &data, const QString &noteText);

/// The note characters a paste of `data` gives into a note whose line break
/// is `lineBreak`; empty when it holds no text.
QString pasted(const QMimeData &data, QStringView lineBreak);

} // namespace tallyleaf::windowsclipboard
