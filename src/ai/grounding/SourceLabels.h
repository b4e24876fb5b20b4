#pragma once

// The short learner-facing texts of grounding: attachment chips, where a citation points, and what
// an answer rests on. Every text is looked up in the translations under its English wording (with
// "%lld" for an integer and "%@" for a text) and shown in English when there is none. The
// playback time of a time range is not localised.
// Thread: any thread once the application's translators are installed.

#include "ai/grounding/GroundingBadge.h"

#include <QString>

namespace ai::grounding {

class SourceAttachment;
class SourceLocator;

QString attachmentLabel(const SourceAttachment &attachment);
QString citationLocationLabel(const SourceLocator &locator);
QString groundingBadgeLabel(GroundingBadge badge);

} // namespace ai::grounding
