#pragma once

#include <QSyntaxHighlighter>

namespace vexa {

// Keeps the characters no installed font can draw out of a caption editor's picture: they
// stay in the text (nothing typed or opened is lost) but take no room and show no box.
class UndrawableCharacters : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override;
};

} // namespace vexa
