#pragma once

// SummaryStyle: the length of a deck summary, which the summary's final request asks for.
// Thread: any. Plain value.

namespace ai::practice {

enum class SummaryStyle { concise, detailed };

} // namespace ai::practice
