#include "platform/widgets/LogText.h"

#include <algorithm>

namespace {
bool IsWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}
}  // namespace

void LogText::Append(const std::vector<Piece>& pieces)
{
    for (const Piece& piece : pieces) {
        if (piece.Text.isEmpty()) continue;
        const int start = Size();
        if (Colours.empty() || Colours.back().Colour != piece.Colour.rgb()) {
            Colours.push_back({start, piece.Colour.rgb()});
        }
        Content += piece.Text;
        const QChar* text = Content.constData();
        for (int at = start; at < Size(); ++at) {
            if (text[at] == QLatin1Char('\n')) LineStarts.push_back(at + 1);
        }
    }
}

void LogText::Clear()
{
    Content = QString();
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
    return {from, to};
}

std::pair<int, int> LogText::LineAt(int position) const
{
    const int line = LineOf(position);
    return {LineStart(line), line + 1 < LineCount() ? LineStart(line + 1) : LineEnd(line)};
}
