/*
 * Appends messages keyed by the entry count and hands them out or erases them by position. Keys
 * stay distinct as long as every Add comes before the first RemoveAt.
 */
#include "designer/pagedesign/InstallQueue.h"

#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"

void InstallQueue::Add(std::shared_ptr<RI20::Message> message)
{
    entries_.push_back({std::int64_t(entries_.size()), std::move(message)});
}

InstallQueue::Entry const& InstallQueue::At(qsizetype position) const
{
    if (position < 0 || position >= Count())
        throw ravik::OutOfBoundsException(QStringLiteral("Install queue position %1 of %2").arg(position).arg(Count()));
    return entries_[std::size_t(position)];
}

void InstallQueue::RemoveAt(qsizetype position)
{
    // Called for its range check alone: it throws before erase could get an invalid iterator.
    At(position);
    entries_.erase(entries_.begin() + position);
}
