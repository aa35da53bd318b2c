#pragma once
// The user's favourites: bookmarks of catalog nodes grouped in folders, the list that owns them and the file
// they are kept in.

#include "quillon/component/TreeNodes.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

// A favourite (type 11, a bookmark of another node) or favourites folder (type 12).
class FavoriteNode : public AbstractNode {
public:
    using AbstractNode::AbstractNode;

    // A favourite's target location; "folder" for the root.
    QString Location;
    // Links a favourite to its folder in the favourites file; 0 for the root.
    int FavNumber = 0;
    // The node type of the favourite's target (12 for the root, 0 when not known).
    quint8 FavNodeType = 0;
};

// The favourite nodes in creation order; the list owns them.
class FavInstances {
public:
    FavoriteNode& Add(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType);
    int Count() const { return int(FNodes.size()); }
    FavoriteNode& GetNode(int index) const { return *FNodes[std::size_t(index)]; }
    // The first node of that number, or null.
    FavoriteNode* FindNodeByNum(int number) const;
    // Marks the node and its whole subtree deleted (nodes stay in the list); true when it had a child.
    bool Del(AbstractNode& node);
    // Frees every node.
    void Clear() { FNodes.clear(); }

private:
    std::vector<std::unique_ptr<FavoriteNode>> FNodes;
};

// The favourites file: one line per favourite or folder (the root is not written), six fields separated by
// the character 1: name, location (its characters 1 written as 2), flags (1 a folder; for a favourite two
// times its target's type when its image file exists, else 0), number, parent number (negative or the root's
// number: under the root), image file.
inline constexpr char kFavoritesFileName[] = "bookmarks23.dat";
// The largest favourites file loaded, in bytes and in entries: a larger one is set aside, not loaded.
inline constexpr qint64 kFavoritesMaxBytes = 16 << 20;
inline constexpr int kFavoritesMaxEntries = 20000;

}  // namespace quillon
