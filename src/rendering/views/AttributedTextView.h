#pragma once

// AttributedTextView: the read-only preview of the note editor: typeset note text (see
// MathTypesetter::attributedText) wrapped to the width it is offered.
//
// Thread: GUI thread.

#include "rendering/views/MathTextView.h"

namespace rendering {

class AttributedTextView : public MathTextView
{
    Q_OBJECT
public:
    explicit AttributedTextView(QWidget *parent = nullptr);

    void setAttributed(const RichText &text, const QFont &font);
};

} // namespace rendering
