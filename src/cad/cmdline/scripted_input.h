#pragma once
#include "cad/cmdline/input_source.h"

namespace kelvor {
class AnswerQueue;
}

namespace kelvor::cad {

// Answers from the shared AnswerQueue: a point (picked, or typed as text),
// an entity (handle and pick point; an empty handle is a pick on empty
// space), a selection (handles, the set whole), a string, real, integer or
// keyword as text, Enter and Esc.
class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(AnswerQueue& queue)
        : queue_(queue)
    {
    }
    Input next(Asking asking, const QString& prompt) override;

private:
    AnswerQueue& queue_;
};

} // namespace kelvor::cad
