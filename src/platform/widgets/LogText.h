#pragma once
// The log's text: one string, where each line starts, and where each
// colour starts. Lines end with '\n'; the last line is the one still open
// (empty after a line break). No widget: what is drawn and how it scrolls
// is the view's business.
#include <QColor>
#include <QString>
#include <utility>
#include <vector>

class LogText {
public:
    // A piece of text in one colour; '\n' ends a line.
    struct Piece {
        QString Text;
        QColor Colour;
    };
    // Where a colour starts; it holds up to the next run.
    struct Run {
        int Start = 0;
        QRgb Colour = 0;
    };

    // The most characters the text holds (0: no limit). Text that would
    // pass it makes room by dropping the oldest whole lines, a good part of
    // the limit at once, so that a full text is not moved for every entry.
    void SetLimit(int characters) { Limit = characters; }
    // What an append dropped from the front: characters, whole lines, and
    // whether the first line left lost its start (a line longer than the
    // limit).
    struct Dropped {
        int Characters = 0;
        int Lines = 0;
        bool LineCut = false;
    };
    // Adds the pieces at the end; a piece in the colour of the one before
    // continues its run. The line that was last may have grown, and lines
    // may have come after it. Positions and lines after a drop count from
    // the new start.
    Dropped Append(const std::vector<Piece>& pieces);
    // Empties the text and gives its memory back.
    void Clear();

    const QString& Text() const { return Content; }
    int Size() const { return static_cast<int>(Content.size()); }
    bool IsEmpty() const { return Content.isEmpty(); }
    const std::vector<Run>& Runs() const { return Colours; }
    // The run in force at a position of the text (which has a run).
    std::vector<Run>::const_iterator RunAt(int position) const;

    int LineCount() const { return static_cast<int>(LineStarts.size()); }
    int LineStart(int line) const { return LineStarts[line]; }
    // The end of a line's text, before its line break.
    int LineEnd(int line) const;
    // Without its line break.
    QString LineText(int line) const;
    // The line a position of the text (0 to Size()) stands on.
    int LineOf(int position) const;
    // From and to: the word at a position (the digits between brackets,
    // "TX", a run of letters), or the one character there that is no
    // word's; the whole line with its line break.
    std::pair<int, int> WordAt(int position) const;
    std::pair<int, int> LineAt(int position) const;

private:
    // Drops the text before a position.
    Dropped DropFront(int characters);

    int Limit = 0;
    QString Content;
    std::vector<int> LineStarts{0};
    std::vector<Run> Colours;
};
