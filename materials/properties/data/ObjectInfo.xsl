<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" omit-xml-declaration="yes" doctype-public="-//W3C//DTD XHTML 1.0 Transitional//EN"/>
<xsl:template match="ObjectInfo">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
<style type="text/css">
.ReportTable {border-collapse: collapse; border: solid 1px #808080;}
.ReportTable .TopHeader {background: #EBEBEB; font-size: 20pt; font-weight: bold;}
.LeftHeader {background: #FEFEFE; font-size: 12pt; font-weight: bold; border: solid 1px #808080; padding: 2px 6px;}
.Cell {font-size: 10pt; width: 100%; border-bottom: solid 1px #808080; padding: 2px 6px;}
.InternalTable {border-collapse: collapse; width: 100%;}
.InternalTable th {background: #EBEBEB; font-size: 10pt; border: solid 1px #808080;}
.InternalTable td {font-size: 10pt; border: solid 1px #808080;}
.SortamentExTable {font-size: 10pt; text-align: left;}
.SortamentExTable .Top {border-bottom: solid 1px #000000; text-align: center;}
.SortamentExTable .Bottom {text-align: center;}
</style>
</head>
<body>
<xsl:call-template name="constructobjectinfo"/>
</body>
</html>
</xsl:template>

<xsl:template name="row">
<xsl:param name="caption"/>
<xsl:param name="value"/>
<tr><td class="LeftHeader"><xsl:value-of select="$caption"/></td><td class="Cell"><xsl:value-of select="$value"/></td></tr>
</xsl:template>

<xsl:template name="table">
<xsl:param name="caption"/>
<xsl:param name="rows"/>
<xsl:param name="widths"/>
<tr><td class="LeftHeader"><xsl:value-of select="$caption"/></td><td class="Cell">
<table class="InternalTable">
<xsl:call-template name="columns"><xsl:with-param name="widths" select="$widths"/></xsl:call-template>
<xsl:for-each select="$rows/thead/tr"><tr><xsl:for-each select="th"><th><xsl:copy-of select="@ROWSPAN|@COLSPAN"/><xsl:value-of select="."/></th></xsl:for-each></tr></xsl:for-each>
<xsl:for-each select="$rows/tr"><tr><xsl:copy-of select="th|td"/></tr></xsl:for-each>
</table>
</td></tr>
</xsl:template>

<xsl:template name="columns">
<xsl:param name="widths"/>
<xsl:if test="string-length($widths) &gt; 0">
<col width="{substring-before(concat($widths, ' '), ' ')}%"/>
<xsl:call-template name="columns"><xsl:with-param name="widths" select="substring-after($widths, ' ')"/></xsl:call-template>
</xsl:if>
</xsl:template>

<xsl:template name="constructobjectinfo">
<xsl:variable name="class" select="ClassName"/>
<title>Информация об объекте<xsl:if test="string-length(Name) &gt; 0"> "<xsl:value-of select="Name"/>"</xsl:if></title>
<table class="ReportTable" align="center">
<xsl:if test="DisplayHeader"><tr><td class="TopHeader" colspan="2"><xsl:value-of select="DisplayHeader"/></td></tr></xsl:if>
<xsl:call-template name="row"><xsl:with-param name="caption">Класс</xsl:with-param><xsl:with-param name="value" select="DisplayClassName"/></xsl:call-template>
<xsl:if test="ObjectPath"><xsl:call-template name="row"><xsl:with-param name="caption">Входит в группу</xsl:with-param><xsl:with-param name="value" select="ObjectPath"/></xsl:call-template></xsl:if>
<xsl:if test="$class != 'GOST' and Title">
<tr><td class="LeftHeader">Обозначение</td><td class="Cell"><xsl:choose>
<xsl:when test="string-length(NameBitMap) &gt; 0 and $class = 'SortamentEx'"><img src="{NameBitMap}" alt=""/></xsl:when>
<xsl:otherwise><xsl:value-of select="Title"/></xsl:otherwise></xsl:choose></td></tr>
</xsl:if>
<xsl:if test="$class = 'GOST' and Name"><xsl:call-template name="row"><xsl:with-param name="caption">Обозначение</xsl:with-param><xsl:with-param name="value" select="Name"/></xsl:call-template></xsl:if>
<xsl:if test="$class = 'SortamentEx' and not(NameBitMap) and Designation">
<tr><td class="LeftHeader">Обозначение</td><td class="Cell"><table class="SortamentExTable"><tr>
<td rowspan="2"><xsl:value-of select="Designation/LeftStr"/></td>
<xsl:if test="string-length(Designation/TopStr) &gt; 0 and string-length(Designation/BottomStr) &gt; 0"><td class="Top"><xsl:value-of select="Designation/TopStr"/></td></xsl:if>
<xsl:if test="string-length(Designation/RightStr) &gt; 0"><td rowspan="2"><xsl:value-of select="Designation/RightStr"/></td></xsl:if>
</tr><xsl:if test="string-length(Designation/TopStr) &gt; 0 and string-length(Designation/BottomStr) &gt; 0"><tr><td class="Bottom"><xsl:value-of select="Designation/BottomStr"/></td></tr></xsl:if></table></td></tr>
</xsl:if>
<xsl:if test="$class != 'GOST' and $class != 'SortamentEx' and Name"><xsl:call-template name="row"><xsl:with-param name="caption">Наименование</xsl:with-param><xsl:with-param name="value" select="Name"/></xsl:call-template></xsl:if>
<xsl:if test="$class = 'GOST' and Title"><xsl:call-template name="row"><xsl:with-param name="caption">Наименование</xsl:with-param><xsl:with-param name="value" select="Title"/></xsl:call-template></xsl:if>
<xsl:if test="$class != 'Material' and Code"><xsl:call-template name="row"><xsl:with-param name="caption">Код</xsl:with-param><xsl:with-param name="value" select="Code"/></xsl:call-template></xsl:if>
<xsl:if test="GostName"><xsl:call-template name="row"><xsl:with-param name="caption">Документ</xsl:with-param><xsl:with-param name="value" select="GostName"/></xsl:call-template></xsl:if>
<xsl:if test="Status"><xsl:call-template name="row"><xsl:with-param name="caption">Статус</xsl:with-param><xsl:with-param name="value"><xsl:choose><xsl:when test="Status = 0">Разрешен к применению</xsl:when><xsl:when test="Status = 1">Ограниченно разрешен</xsl:when><xsl:when test="Status = 2">Запрещен к применению</xsl:when></xsl:choose></xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="PropDefType"><xsl:call-template name="row"><xsl:with-param name="caption">Тип</xsl:with-param><xsl:with-param name="value" select="PropDefType"/></xsl:call-template></xsl:if>
<xsl:if test="GostTU"><xsl:call-template name="row"><xsl:with-param name="caption">Документ на ТУ</xsl:with-param><xsl:with-param name="value" select="GostTU"/></xsl:call-template></xsl:if>
<xsl:if test="Material"><xsl:call-template name="row"><xsl:with-param name="caption">Материал</xsl:with-param><xsl:with-param name="value" select="Material"/></xsl:call-template></xsl:if>
<xsl:if test="Sortament"><xsl:call-template name="row"><xsl:with-param name="caption">Сортамент</xsl:with-param><xsl:with-param name="value" select="Sortament"/></xsl:call-template></xsl:if>
<xsl:if test="Shape"><xsl:call-template name="row"><xsl:with-param name="caption">Форма</xsl:with-param><xsl:with-param name="value" select="Shape"/></xsl:call-template></xsl:if>
<xsl:if test="Processing"><xsl:call-template name="row"><xsl:with-param name="caption">Обработка</xsl:with-param><xsl:with-param name="value" select="Processing"/></xsl:call-template></xsl:if>
<xsl:if test="TypedSize"><xsl:call-template name="row"><xsl:with-param name="caption">Типоразмер</xsl:with-param><xsl:with-param name="value" select="TypedSize"/></xsl:call-template></xsl:if>
<xsl:if test="Description"><xsl:call-template name="row"><xsl:with-param name="caption">Описание</xsl:with-param><xsl:with-param name="value" select="Description"/></xsl:call-template></xsl:if>
<xsl:if test="Substitutes"><xsl:call-template name="table"><xsl:with-param name="caption">Заменители</xsl:with-param><xsl:with-param name="rows" select="Substitutes"/><xsl:with-param name="widths">50 50</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="$class = 'Material' and Code"><xsl:call-template name="row"><xsl:with-param name="caption">Код</xsl:with-param><xsl:with-param name="value" select="Code"/></xsl:call-template></xsl:if>
<xsl:if test="Ability"><xsl:call-template name="row"><xsl:with-param name="caption">Применяемость</xsl:with-param><xsl:with-param name="value"><xsl:choose><xsl:when test="Ability = 1">Да</xsl:when><xsl:otherwise>Нет</xsl:otherwise></xsl:choose></xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="TypedSizes">
<tr><td class="LeftHeader">Типоразмеры</td><td class="Cell"><table class="InternalTable">
<xsl:variable name="count" select="TypedSizesColCount"/>
<xsl:for-each select="TypedSizes/thead/tr/th"><col width="{floor(100 div $count)}%"/></xsl:for-each>
<xsl:for-each select="TypedSizes/thead/tr"><tr><xsl:for-each select="th"><th><xsl:value-of select="."/></th></xsl:for-each></tr></xsl:for-each>
<xsl:for-each select="TypedSizes/tr"><tr><xsl:for-each select="td"><td><xsl:value-of select="."/></td></xsl:for-each></tr></xsl:for-each>
</table></td></tr>
</xsl:if>
<xsl:if test="ManufactureMaterials"><xsl:call-template name="table"><xsl:with-param name="caption">Изготавливается из...</xsl:with-param><xsl:with-param name="rows" select="ManufactureMaterials"/><xsl:with-param name="widths">50 50</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="URL"><xsl:call-template name="row"><xsl:with-param name="caption">Местоположение</xsl:with-param><xsl:with-param name="value" select="URL"/></xsl:call-template></xsl:if>
<xsl:if test="GOSTOn"><xsl:call-template name="row"><xsl:with-param name="caption">Документ на ...</xsl:with-param><xsl:with-param name="value" select="GOSTOn"/></xsl:call-template></xsl:if>
<xsl:if test="GostMaterials"><xsl:call-template name="table"><xsl:with-param name="caption">Материалы</xsl:with-param><xsl:with-param name="rows" select="GostMaterials"/><xsl:with-param name="widths">100</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="GostSortaments"><xsl:call-template name="table"><xsl:with-param name="caption">Сортаменты</xsl:with-param><xsl:with-param name="rows" select="GostSortaments"/><xsl:with-param name="widths">100</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="GostSortamentExs"><xsl:call-template name="table"><xsl:with-param name="caption">Экземпляры сортамента</xsl:with-param><xsl:with-param name="rows" select="GostSortamentExs"/><xsl:with-param name="widths">100</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="MNature"><xsl:call-template name="row"><xsl:with-param name="caption">Измеряемая сущность</xsl:with-param><xsl:with-param name="value" select="MNature"/></xsl:call-template></xsl:if>
<xsl:if test="PropDefEnum"><xsl:call-template name="table"><xsl:with-param name="caption">Значения свойства</xsl:with-param><xsl:with-param name="rows" select="PropDefEnum"/><xsl:with-param name="widths">50 50</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="PropDefEnumSet"><xsl:call-template name="table"><xsl:with-param name="caption">Коды и значения свойства</xsl:with-param><xsl:with-param name="rows" select="PropDefEnumSet"/><xsl:with-param name="widths">50 50</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="Attributes"><xsl:call-template name="table"><xsl:with-param name="caption">Свойства</xsl:with-param><xsl:with-param name="rows" select="Attributes"/><xsl:with-param name="widths">2 24.5 24.5 12.5 36.5</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="Composites"><xsl:call-template name="table"><xsl:with-param name="caption">Компоненты</xsl:with-param><xsl:with-param name="rows" select="Composites"/><xsl:with-param name="widths">40 15 15 15 15</xsl:with-param></xsl:call-template></xsl:if>
<xsl:if test="CategorizedObjects"><xsl:call-template name="table"><xsl:with-param name="caption">Объекты категории </xsl:with-param><xsl:with-param name="rows" select="CategorizedObjects"/><xsl:with-param name="widths">40 60</xsl:with-param></xsl:call-template></xsl:if>
</table>
</xsl:template>
</xsl:stylesheet>
