/*
 * Finds the catalog classes that meet a list of rules and hands them to a callback. StartScan
 * gathers candidates, drops duplicates, filters them by node type, hidden tabs, method code and
 * folder, and passes the kept nodes one at a time through matches, where a single failed rule
 * rejects the node. A rule is decided either in memory, by SearchValuePasses and MatchesMask, or
 * by asking Content for instances under a constraint text. Rules and callbacks must be set before
 * StartScan, which reads them and leaves them in place. FindListner is a ready receiver that
 * collects the finds as text lines and nodes.
 */
#include "quillon/component/SearchManager.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quillon {

namespace {

// One character of a mask: a literal, "?", "*" or a set.
struct MaskToken {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    QChar literal;
    bool negated = false;
    // Inclusive character pairs, used by Set only; a single character is stored as a pair with
    // equal ends, so accepts needs one comparison form for both.
    std::vector<std::pair<QChar, QChar>> ranges;

    bool accepts(QChar c) const {
        switch (kind) {
        case Literal: return c == literal;
        case AnyOne: return true;
        case AnyRun: return true;
        case Set: {
            bool inside = false;
            for (const auto& [low, high] : ranges)
                inside = inside || (c >= low && c <= high);
            // A negated set turns the result round: for "[!a-c]" the character "b" is inside, so
            // it is refused, while "x" is outside and passes.
            return inside != negated;
        }
        }
        return false;
    }
};

// Turns the mask text into tokens in one pass, one token for each plain character, "?" or "*" and
// one for a whole bracketed set. MatchesMask can then compare token by token without looking at
// brackets again.
std::vector<MaskToken> compileMask(const QString& mask) {
    std::vector<MaskToken> tokens;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        MaskToken token;
        const QChar c = mask.at(i);
        if (c == QLatin1Char('*')) {
            token.kind = MaskToken::AnyRun;
        } else if (c == QLatin1Char('?')) {
            token.kind = MaskToken::AnyOne;
        } else if (c == QLatin1Char('[')) {
            token.kind = MaskToken::Set;
            qsizetype at = i + 1;
            if (at < mask.size() && mask.at(at) == QLatin1Char('!')) {
                token.negated = true;
                ++at;
            }
            // The first character of a set is itself, "]" included.
            for (bool first = true; at < mask.size() && (first || mask.at(at) != QLatin1Char(']')); first = false) {
                const QChar low = mask.at(at);
                // A dash makes a range only with a character on both sides before the closing
                // bracket. "[a-c]" gives the pair a..c, while "[a-]" gives the two single
                // characters "a" and "-".
                if (at + 2 < mask.size() && mask.at(at + 1) == QLatin1Char('-') && mask.at(at + 2) != QLatin1Char(']')) {
                    token.ranges.emplace_back(low, mask.at(at + 2));
                    at += 3;
                } else {
                    token.ranges.emplace_back(low, low);
                    ++at;
                }
            }
            // Reaching the end of the mask means that no closing bracket was met. "[]" ends here
            // too, because its "]" was taken as the set's first character and nothing closes it.
            if (at >= mask.size() || token.ranges.empty())
                throw Error(QStringLiteral("Invalid mask"));
            // Leaves i on the closing bracket; the loop's own ++i then steps past it.
            i = at;
        } else {
            token.literal = c;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Splits at spaces, commas and semicolons and keeps each word once, in lower case. The caller
// compares its count of found words with the size of this list, and searches in a lowered value,
// so both properties matter.
QStringList wordsOf(const QString& argument) {
    static const QRegularExpression separators(QStringLiteral("[ ,;]"));
    QStringList words;
    for (const QString& word : argument.split(separators, Qt::SkipEmptyParts))
        if (!words.contains(word.toLower()))
            words.append(word.toLower());
    return words;
}

}  // namespace

bool MatchesMask(const QString& text, const QString& mask) {
    const std::vector<MaskToken> tokens = compileMask(mask);
    std::size_t p = 0;
    qsizetype i = 0;
    // An index equal to the token count means that no "*" has been met yet, so a mismatch is
    // final.
    std::size_t starToken = tokens.size();
    qsizetype starText = 0;
    // The classic single-star backtracking: a "*" remembers where it stood and takes one more character
    // whenever what follows it fails.
    while (i < text.size()) {
        if (p < tokens.size() && tokens[p].kind == MaskToken::AnyRun) {
            starToken = p++;
            starText = i;
        } else if (p < tokens.size() && tokens[p].accepts(text.at(i))) {
            ++p;
            ++i;
        } else if (starToken < tokens.size()) {
            // Falls back to the latest "*" and lets it swallow one more character. For "abb"
            // against "a*b" the first "b" uses up the mask with text left over, so the star takes
            // that "b" and the second one ends the match.
            p = starToken + 1;
            i = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up; stars that remain can stand for an empty run, whereas another token
    // left over means the mask was not met.
    while (p < tokens.size() && tokens[p].kind == MaskToken::AnyRun)
        ++p;
    return p == tokens.size();
}

bool SearchValuePasses(const QString& value, int condition, const QString& argument) {
    // Relies on the six numeric comparisons being numbered without a gap, 0 to 5. Text that
    // doesn't parse fails them all, bcNotEq included.
    if (condition >= bcLessOrEq && condition <= bcMoreOrEq) {
        double v = 0;
        double a = 0;
        if (!TryStrToFloatAnySep(value, v) || !TryStrToFloatAnySep(argument, a))
            return false;
        switch (condition) {
        case bcLessOrEq: return v <= a;
        case bcLess: return v < a;
        case bcEq: return v == a;
        case bcNotEq: return v != a;
        case bcMore: return v > a;
        default: return v >= a;
        }
    }
    switch (condition) {
    case bcContainAllStr:
    case bcContainAnyStr: {
        const QStringList words = wordsOf(argument);
        const QString lower = value.toLower();
        const qsizetype found = std::count_if(words.begin(), words.end(), [&](const QString& w) { return lower.contains(w); });
        // An argument without words passes both ways: for "all" because 0 equals 0, for "any"
        // through the explicit test. Words are looked for as substrings, so "ol" is found in
        // "Bolt".
        return condition == bcContainAllStr ? found == words.size() : (words.isEmpty() || found > 0);
    }
    case bcContainStr: return argument.isEmpty() || value.contains(argument);
    case bcNotContainStr: return argument.isEmpty() || !value.contains(argument);
    // Masks ignore case because both sides are lowered first; the containment and equality tests
    // around this one respect it.
    case bcMatchMask: return MatchesMask(value.toLower(), argument.toLower());
    case bcEqualStr: return value == argument;
    // bcConstraint and unknown numbers end here as a plain failure, not as an error.
    default: return false;
    }
}

SearchAttribute::SearchAttribute(PartTypeId partType, SearchAttrType sat, AttrTypeId attrType)
    : fSearchAttrType(sat), fPartType(partType), fAttribute(attrType) {
    // The enum has an int behind it and can hold numbers outside its names, hence the range test
    // beside the one for satUserAttr.
    if (sat == satUserAttr || sat < satName || sat > satConstraint)
        throw Error(QStringLiteral("Unknown SAT."));
}

void FindConditer::SetSCallBack(OnSearchProgress onProgress, OnSearchFindClass onFind) {
    fOnProgress = std::move(onProgress);
    fOnFind = std::move(onFind);
}

namespace {

// The key-attribute test: the first value the attribute's column can take that passes picks the typo-size.
bool keyAttributeMet(AbstractPartNode& node, const FindCondition& rule, QString& location) {
    const AttrTypeId type = rule.SearchAttr().GetAttrType();
    InstanceHolder* holder = node.GetInstanceHolder();
    if (!holder || !node.HasKeyAttrType(type))
        return false;
    Attribute* attribute = nullptr;
    for (int i = 0; i < holder->AttrCount() && !attribute; ++i)
        if (holder->GetAttribute(i).AttrType() == type)
            attribute = &holder->GetAttribute(i);
    ParamTable* table = attribute->OwnerPT();
    const int col = table ? table->ColumnByName(attribute->InternalName()) : -1;
    if (col < 0)
        return false;
    // The table has to be generated before its possible filters are read, and again after
    // SetFilter, so that row visibility reflects the chosen value.
    table->GenerateTable();
    const QStringList possible = table->GetPossibleFilters(col);
    for (const QString& value : possible) {
        // "*" stands among the possible filters as the entry for no restriction, so it is not a
        // value to test.
        if (value == QLatin1String("*") || !SearchValuePasses(value, rule.GetBoolCondition(), rule.Argument()))
            continue;
        table->SetFilter(col, value);
        table->GenerateTable();
        for (int row = 0; row < table->RowCount(); ++row)
            if (table->IsRowVisible(row)) {
                table->SetSelectedRow(&table->GetRow(row));
                break;
            }
        // The order counts here: the selected row is passed on to the holder first, and the
        // location is read from the holder afterwards.
        holder->SetAttrValuesFromPT();
        location = holder->BigLocation();
        return true;
    }
    return false;
}

// Builds three fields, each ended by character 1, with character 2 closing the whole. The first
// two stay empty when the node has no material or covering, but their end marks are still written,
// so the designation test remains the third field. The argument "M8" gives the pattern '*m8*'.
QString designationConstraint(const AbstractPartNode& node, const QString& argument) {
    const QChar end(1);
    QString constraint;
    if (node.HasMaterial != 0)
        constraint += QStringLiteral("[Материал][Наименование] = \"Без указания материала\"");
    constraint += end;
    if (node.HasCovering != 0)
        constraint += QStringLiteral("[Покрытие][Вид покрытия] = \"Без покрытия\"");
    constraint += end;
    constraint += QStringLiteral("MatchMask(LowerCase([Обозначение]),'*") + argument.toLower() + QStringLiteral("*')=1");
    return constraint + end + QChar(2);
}

}  // namespace

// Tests the rules in the order they were added and stops at the first that fails. Without rules it
// returns true, so a scan then reports each kept candidate. When several rules write a location,
// the last one written is what the caller gets.
bool FindConditer::matches(AbstractNode& node, QString& location) {
    location.clear();
    auto* part = dynamic_cast<AbstractPartNode*>(&node);
    const bool needsTypoSizes = std::any_of(fFindConditions.begin(), fFindConditions.end(), [](const FindCondition* rule) {
        return rule->SearchAttr().GetSearchAttrType() == satIndexAttr || rule->SearchAttr().GetSearchAttrType() == satUserAttr;
    });
    if (needsTypoSizes && part) {
        Content::InstantizeNode(part, fSISystemState, false);
        // Resets the filters once, ahead of the loop and not per rule, so that a filter chosen by
        // one key-attribute rule is not cleared here before the next rule is tested.
        if (InstanceHolder* holder = part->GetInstanceHolder())
            holder->SetZvezdecToFilters();
    }
    for (const FindCondition* rule : fFindConditions) {
        bool met = false;
        switch (rule->SearchAttr().GetSearchAttrType()) {
        case satName:
            met = SearchValuePasses(TranslateDataString(node.InternalName()), rule->GetBoolCondition(), rule->Argument());
            break;
        case satIndexAttr: met = part && keyAttributeMet(*part, *rule, location); break;
        case satDesignation:
            met = part && node.NodeType() != ntFavorite &&
                  Content::ClassHasInstancesWithConstraint(part, designationConstraint(*part, rule->Argument()),
                                                           fSISystemState, location);
            break;
        case satConstraint:
            met = Content::ClassHasInstancesWithConstraint(part, rule->Argument(), fSISystemState, location);
            break;
        default: met = false;
        }
        if (!met)
            return false;
    }
    return true;
}

void FindConditer::StartScan(const QString& parentFolderOID, bool recursive, bool showHiddenClasses) {
    SystemLogEvent(QStringLiteral("Start Searching. ParentFolder: ") + parentFolderOID);
    Content::ClearPrefilter();

    PartTypeId partType = 0;
    AttrTypesSet attrTypes;
    // The rules share one candidate query: attribute types are united, while of several nonzero
    // part types the last one counts.
    for (const FindCondition* rule : fFindConditions) {
        if (rule->SearchAttr().PartType() != 0)
            partType = rule->SearchAttr().PartType();
        attrTypes.set(rule->SearchAttr().GetAttrType());
    }
    ClassList candidates;
    if (partType != 0) {
        Content::GetClassesForFC(partType, attrTypes, candidates, fSISystemState);
    } else {
        for (int i = 0; i < Content::GetNodesCount(); ++i) {
            AbstractNode* node = Content::GetNode(i);
            if (parentFolderOID.isEmpty() || IsNodeInFolderNode(parentFolderOID, node))
                candidates.emplace_back(node->OID(), node);
        }
    }
    // Brings OIDs that differ only in case next to each other, which the std::unique below needs.
    // The sort is stable, so of such duplicates the one gathered first survives.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) {
                                     return QString::compare(a.first, b.first, Qt::CaseInsensitive) == 0;
                                 }),
                     candidates.end());

    // With showHiddenClasses the mask is 0, which switches off both tab tests below.
    const quint32 hidden = showHiddenClasses ? 0 : fSISystemState.ShowParams;
    const bool solid = fSISystemState.DocumentID == QLatin1String("3DSolid");
    std::vector<AbstractNode*> kept;
    for (const auto& [oid, node] : candidates) {
        if (!node || node->Deleted)
            continue;
        const int type = node->NodeType();
        if (type == ntFavorite || type == ntFavoriteFolder || IsFolderType(type))
            continue;
        if (((hidden & gspHideMainTab) && (type == ntPartClass || type == ntPartFolder)) ||
            ((hidden & gspHideKTETab) && (type == ntKTEClass || type == ntKTEFolder)))
            continue;
        if (type == ntPartClass || type == ntKTEClass) {
            const auto* part = dynamic_cast<const AbstractPartNode*>(node);
            // A method code of "-" marks a class that has no method for the current document kind,
            // and such a class is dropped.
            if (!part || (solid ? part->MethodCode3D : part->MethodCode2D) == QLatin1String("-"))
                continue;
        }
        // The server's classes of a part type come from the whole catalog: the folder narrows them here.
        if (partType != 0) {
            const bool inFolder = recursive ? parentFolderOID.isEmpty() || IsNodeInFolderNode(parentFolderOID, node)
                                            : node->ParentOID() == parentFolderOID;
            if (!inFolder)
                continue;
        }
        kept.push_back(node);
    }

    const int count = int(kept.size());
    // The kept list is complete before the first report, so the total is known from the start. A
    // callback that sets stop in that first report prevents the loop from testing a single class.
    bool stop = false;
    if (fOnProgress)
        fOnProgress(count, 0, stop);
    for (int i = 0; i < count && !stop; ++i) {
        QString location;
        if (matches(*kept[std::size_t(i)], location) && fOnFind)
            fOnFind(kept[std::size_t(i)]->InternalName(), location, kept[std::size_t(i)]);
        if (fOnProgress)
            fOnProgress(count, i, stop);
    }
    SystemLogEvent(QStringLiteral("Searching Finished"));
}

void FindListner::ClearResults() {
    FLastSearchResults.clear();
    fNodesList.clear();
}

void FindListner::SearchFindCallBack(const QString& displayName, const QString& location, AbstractNode* node) {
    // Without a location the node's OID takes its place, so the second field still leads to the
    // class. Text lines and nodes are added in step: line k belongs to node k.
    FLastSearchResults += displayName + QChar(1) + (location.isEmpty() && node ? node->OID() : location) + QChar(13);
    fNodesList.push_back(node);
}

OnSearchFindClass FindListner::CallBack() {
    // The returned function holds a bare pointer to this listener, which therefore has to outlive
    // the search object that stores it.
    return [this](const QString& displayName, const QString& location, AbstractNode* node) {
        SearchFindCallBack(displayName, location, node);
    };
}

}  // namespace quillon
