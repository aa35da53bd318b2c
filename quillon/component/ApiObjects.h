#pragma once
// The automation API of the component: the objects an automation client walks the catalog with. Each is a
// late-bound object answering the member numbers and names of its one interface:
//
//   ICommonData        FindByName 201, FindByDesignation 202, FindByConstraint 203, FindByAttrs 204,
//                      InitUserData 205, SetFindOptions 206, ClassByID 208, FolderByID 209
//   InxSystem          SetExtraAttrs 201
//   IAdvancedFind      AddFindRule 201, ClearFindRules 202, StartSearch 203, AddFindRuleForUserAttr 204
//   IUserData          CreateFolder 202 ... IsFolderNameUnique 220 (MoveElement 218 and SetFolderName 217 act)
//   IFolder            DisplayName 201, Description 202, IsBanned 203, FolderCollection 204, ClassCollection 205,
//                      FolderID 206, ParentFolderID 207, BanFolder 208, UnBanFolder 209
//   IFolderCollection  Count 201, Folder 202        IClassCollection  Count 201, nxClass 202
//   InxClass           DisplayName 201, ClassDescription 202, IsBanned 203, Instances 204, GetPositioning 205,
//                      Has2D 206, Has3D 207, nxClassID 208, ImagePath 209, ParentFolderID 210, BanClass 211,
//                      UnBanClass 212
//   IInstances         ParamGridCount 201, ParamGrid 202, CreateLocation 203, GetDerivedAttributes 204
//   IParamGrid         ParamCount 201, ParamDisplayName 202, PGRowCount 203, PGRow 204, FixParam 205,
//                      UnFixParam 206, GetParamPossibleValues 207, SelectRow 208, IsPGRowBanned 209,
//                      IsPGRowVisible 210, PGDisplayName 211
//   IDerivedAttributes DerParamCount 201, DerParam 202    IParam  DisplayName 201, DisplayValue 202, ExtendedName 203
//
// Conventions: any failure inside a member fails the call with the text "0x8000FFFF" (so does an index out of
// range, except IFolderCollection.Folder, which gives nil); nil is the empty value; Booleans are Booleans.
// The objects refer to the session state and to the content model's nodes without owning them: they must not
// outlive the provider whose session made them. An object over a class's typo-size tables fails once the
// class has been fetched anew (its tables are then other ones).

#include "quillon/component/ProviderBase.h"

#include "platform/bus/Dispatchable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quillon {

class SISystemState;
struct ApiObjectFactory;

// The text every failing API call carries (E_UNEXPECTED).
inline constexpr char kApiFailure[] = "0x8000FFFF";
// The identifier every API object answers besides its own interface.
inline constexpr char kIUnknownId[] = "{00000000-0000-0000-C000-000000000046}";

inline constexpr char kICommonDataId[] = "{B0317E6E-98CA-5E53-B44F-2EF309AF2D57}";
inline constexpr char kInxSystemId[] = "{25E0F683-BB66-54B4-9042-56F46BA26089}";
inline constexpr char kIAdvancedFindId[] = "{C028E17B-BDBE-56B8-9324-01A28B61338F}";
inline constexpr char kIUserDataId[] = "{867DDC38-3DE8-56D6-9A5A-5F19650C987F}";
inline constexpr char kIFolderId[] = "{1D8651C8-6296-5F01-95A5-4FC69015A3B3}";
inline constexpr char kIFolderCollectionId[] = "{4B583226-7049-59EE-8499-CBDEC626E4BA}";
inline constexpr char kIClassCollectionId[] = "{C7311882-FC43-594E-9083-651246996933}";
inline constexpr char kInxClassId[] = "{9AF7DD12-C048-5952-A4F2-48654D9E475B}";
inline constexpr char kIInstancesId[] = "{F41D3D59-A298-5846-B485-C32393F07297}";
inline constexpr char kIParamGridId[] = "{1CC5C1E1-E629-53C4-9D7C-F04D5C58EDB1}";
inline constexpr char kIDerivedAttributesId[] = "{6608F1E0-0F6D-5211-BDD6-2FE980D5066D}";
inline constexpr char kIParamId[] = "{5EEE3DB8-6095-5EFF-B831-E30F9E21778E}";

// The factory the provider hands the two entry objects out with (ICommonData over its session, InxSystem
// after the key check).
ApiObjectFactory AutomationApiFactory();

// The name of the catalog root folder "rxFMPack" (an interface text, translated).
QString CatalogTitle();

// One item of the extra-attribute text: display name, server type code, value list ("" for a free value),
// attribute code.
struct ExtraAttrItem {
    QString name;
    int type = 4;
    QString dataList;
    QString code;
};
// Items are separated by carriage returns (empty items are skipped), fields by "|": name, type word ("string" 4,
// "single" 3, "list" 14, anything else 4), value list ("FreeValue" for none), code. Every "|" separates, so an
// empty field keeps its place. An item without a code raises Error naming it.
std::vector<ExtraAttrItem> ParseExtraAttrs(const QString& text);

// The standard comma text of a list: values joined by ","; a value that is empty or holds a character up to
// the blank, a comma or a double quote goes between double quotes, inner ones doubled.
QString CommaText(const QStringList& values);

}  // namespace quillon
