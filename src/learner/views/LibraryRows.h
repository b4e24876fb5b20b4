#pragma once

// The Library's rows and cards, built as its lists scroll them into view and then refilled with
// the items that come into view after them:
// - an exact place ("anchored-bookmark-<UUID>"): its open button ("open-bookmark-<UUID>", read as
//   "Open <title>, <place>") and "Remove bookmark" ("remove-bookmark-<UUID>"); the UUID in
//   upper-case standard form;
// - a downloaded file ("download-<Lernit id>-<component id>"): the component, its Lernit and size,
//   and "Remove Download" ("remove-download-<Lernit id>-<component id>");
// - a note ("edit-note-<Lernit id>"): the Lernit's title, up to three lines of the typed text and
//   "Includes handwriting" when ink is stored.
// Each row is one button (the exact place and the download have two); the caller connects clicked(). Learner and
// platform texts are shown as plain text, exactly as stored. A refilled row keeps its connections:
// they must look up the item it shows at the time.
//
// The row heights give the lists one height per row: the tallest row the list can hold at a width.
//
// Thread: GUI thread.

#include "learner/LibraryModel.h"
#include "learning/AnchoredBookmark.h"
#include "learning/DownloadedComponentRecord.h"

#include <QAbstractButton>

namespace learner {

struct ExactPlaceRowParts
{
    QWidget *row = nullptr;
    QAbstractButton *open = nullptr;
    QAbstractButton *remove = nullptr;
};

struct DownloadRowParts
{
    QAbstractButton *row = nullptr;
    QAbstractButton *remove = nullptr;
};

QString libraryBookmarkIdentity(const QUuid &clientID);
QString libraryAnchorSymbol(const learning::LearningAnchor &anchor);
// "<lernitTitle> · <size>".
QString libraryDownloadDetail(const learning::DownloadedComponentRecord &record);
// "Includes handwriting".
QString libraryHandwritingLabel();

ExactPlaceRowParts makeExactPlaceRow(const learning::AnchoredBookmark &bookmark, QWidget *parent);
DownloadRowParts makeDownloadRow(const learning::DownloadedComponentRecord &record, QWidget *parent);
QAbstractButton *makeNoteCard(const LibraryModel::ResolvedNote &note, QWidget *parent);

// Show another item in a row or card made above (names, labels, texts, symbol), so a long list
// reuses the rows that scroll out of view. False for a widget they cannot take: one not made by
// the matching maker, or one without (or with) the optional line the item needs.
bool refillExactPlaceRow(QWidget *row, const learning::AnchoredBookmark &bookmark);
bool refillDownloadRow(QWidget *row, const learning::DownloadedComponentRecord &record);
bool refillNoteCard(QWidget *card, const LibraryModel::ResolvedNote &note);

// A bookmark whose row is as tall as the tallest row of the list.
learning::AnchoredBookmark tallestExactPlace(const QList<learning::AnchoredBookmark> &places);
int exactPlaceRowHeight(int width, const learning::AnchoredBookmark &tallest);
int downloadRowHeight(int width);
int noteCardHeight(int width);

} // namespace learner
