#pragma once

// StudyNavigationRequest: a request, set when the learner opens a citation, to show a place of a
// component: a page (from 1), a moment of a video (seconds), or the component without a place.
// A plain value; equality is exact.

#include <QtGlobal>

namespace study {

struct StudyNavigationRequest
{
    enum class Place { Component, Page, Moment };

    qint64 componentID = 0;
    Place place = Place::Component;
    qint64 page = 0; // Place::Page only
    double seconds = 0; // Place::Moment only

    static StudyNavigationRequest toPage(qint64 componentID, qint64 page)
    {
        return {componentID, Place::Page, page, 0};
    }
    static StudyNavigationRequest toMoment(qint64 componentID, double seconds)
    {
        return {componentID, Place::Moment, 0, seconds};
    }

    bool operator==(const StudyNavigationRequest &) const = default;
};

} // namespace study
