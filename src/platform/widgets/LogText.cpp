/*
 * Keeps the log in one string with two sorted lists of positions beside it, the line starts and
 * the colour runs. Append makes room under the limit and then extends the three together;
 * DropFront cuts them by the same amount, so that they stay in step. Lookups are binary searches
 * that rely on this order and on the first line starting at 0.
 */
#include "platform/widgets/LogText.h"

#include <algorithm>

namespace {
bool IsWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}
}  // namespace

LogText::Dropped LogText::Append(const std::vector<Piece>& pieces)
{
    Dropped dropped;
    int incoming = 0;
    for (const Piece& piece : pieces) incoming += static_cast<int>(piece.Text.size());
    if (Limit > 0 && Size() + incoming > Limit) {
        // Room for the new text and a sixteenth of the limit more, up to
        // the next line's start.
        const int room = Size() + incoming - Limit + Limit / 16;
        // With a limit of 1600, 1590 characters held and 30 coming, room is 20 + 100 = 120: the
        // cut goes to the first line start at or after 120, or else to the last line's start.
        int line = room >= Size() ? LineCount() - 1 : LineOf(room);
        if (LineStart(line) < room && line + 1 < LineCount()) ++line;
        dropped = DropFront(LineStart(line));
    }
    for (const Piece& piece : pieces) {
        if (piece.Text.isEmpty()) continue;
        const int start = Size();
        // rgb() leaves out alpha, so colours that differ only there share a run.
        if (Colours.empty() || Colours.back().Colour != piece.Colour.rgb()) {
            Colours.push_back({start, piece.Colour.rgb()});
        }
        Content += piece.Text;
        // Taken after the append, which may move the string's memory.
        const QChar* text = Content.constData();
        for (int at = start; at < Size(); ++at) {
            if (text[at] == QLatin1Char('\n')) LineStarts.push_back(at + 1);
        }
    }
    if (Limit > 0 && Size() > Limit) {
        // A line longer than the limit by itself: its end.
        const Dropped more = DropFront(Size() - Limit);
        // The first drop ended on a line start, so only the second can cut a line.
        dropped = {dropped.Characters + more.Characters, dropped.Lines + more.Lines, more.LineCut};
    }
    return dropped;
}

LogText::Dropped LogText::DropFront(int characters)
{
    if (characters <= 0) return {};
    const int lines = LineOf(characters);
    const bool cut = LineStart(lines) != characters;
    // In place: the string keeps its room for the text to come.
    QChar* text = Content.data();
    std::copy(text + characters, text + Size(), text);
    Content.truncate(Size() - characters);
    LineStarts.erase(LineStarts.begin(), LineStarts.begin() + lines);
    // The line holding the cut stays and now starts at 0: starts 0, 5, 9 cut at 7 become 0, 2.
    for (int& start : LineStarts) start = std::max(0, start - characters);
    // The run in force at the cut stays too, so the text left keeps its colour.
    Colours.erase(Colours.begin(), RunAt(characters));
    for (Run& run : Colours) run.Start = std::max(0, run.Start - characters);
    return {characters, lines, cut};
}

void LogText::Clear()
{
    Content = QString();
    // Swapping frees the memory, which clear() would keep; the one open line remains.
    std::vector<int>{0}.swap(LineStarts);
    std::vector<Run>().swap(Colours);
}

std::vector<LogText::Run>::const_iterator LogText::RunAt(int position) const
{
    return std::upper_bound(Colours.begin(), Colours.end(), position,
                            [](int at, const Run& run) { return at < run.Start; }) -
           1;
}

int LogText::LineEnd(int line) const
{
    return line + 1 < LineCount() ? LineStarts[line + 1] - 1 : Size();
}

QString LogText::LineText(int line) const
{
    return Content.mid(LineStarts[line], LineEnd(line) - LineStarts[line]);
}

int LogText::LineOf(int position) const
{
    return static_cast<int>(std::upper_bound(LineStarts.begin(), LineStarts.end(), position) - LineStarts.begin()) - 1;
}

std::pair<int, int> LogText::WordAt(int position) const
{
    const int line = LineOf(position);
    const int start = LineStart(line);
    const int end = LineEnd(line);
    int from = position;
    int to = position;
    if (position < end && IsWordCharacter(Content[position])) {
        while (from > start && IsWordCharacter(Content[from - 1])) --from;
        while (to < end && IsWordCharacter(Content[to])) ++to;
    } else if (position < end) {
        ++to;
    }
    // At a line's end both are the position itself, an empty range.
    return {from, to};
}

std::pair<int, int> LogText::LineAt(int position) const
{
    const int line = LineOf(position);
    return {LineStart(line), line + 1 < LineCount() ? LineStart(line + 1) : LineEnd(line)};
}
