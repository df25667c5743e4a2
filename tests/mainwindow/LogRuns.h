#pragma once
// The log as the tests read it: each piece of one colour as "colour:text",
// line by line, in order.
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>

inline QStringList LogRuns(const QPlainTextEdit* log)
{
    QStringList runs;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            runs << part.charFormat().foreground().color().name() + ":" + part.text();
        }
    }
    return runs;
}
