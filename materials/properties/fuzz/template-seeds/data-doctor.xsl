<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" omit-xml-declaration="yes" doctype-public="-//W3C//DTD XHTML 1.0 Transitional//EN" doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"/>
<xsl:template match="DataDoctorInfo">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
<title>Отчет о нарушении целостности данных</title>
<style type="text/css">
.ReportTable {border-collapse: collapse; border: solid 1px #808080;}
.ReportTable .TopHeader {background: #EBEBEB; font-size: 16pt; font-weight: bold; border: solid 1px #808080; padding: 4px 6px;}
.Header {font-size: 12pt; font-weight: bold; border: solid 1px #808080; padding: 4px 6px;}
.Cell {font-size: 8pt; border: solid 1px #808080; padding: 2px 6px;}
.InternalTable {border-collapse: collapse; width: 100%;}
.InternalTable th {background: #EBEBEB; font-size: 8pt; border: solid 1px #808080;}
.InternalTable td {font-size: 8pt; border: solid 1px #808080;}
</style>
</head>
<body>
<table class="ReportTable" align="center">
<tr><td class="TopHeader">Отчет о нарушении целостности данных</td></tr>
<xsl:call-template name="section"><xsl:with-param name="rows" select="SortamentWithoutDocument"/><xsl:with-param name="caption">Сортаменты без указания документа</xsl:with-param></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="IncorrectNumberPropValueSimple"/><xsl:with-param name="caption">Объекты, имеющие некорректные значения числовых свойств</xsl:with-param><xsl:with-param name="widths" select="'40 40 20'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="IncorrectNumberPropValueGlue"/><xsl:with-param name="caption">Склеиваемость.Объекты, имеющие некорректные значения числовых свойств</xsl:with-param><xsl:with-param name="widths" select="'20 20 20 20 20'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="IncorrectNumberPropValuePairProperties"/><xsl:with-param name="caption">Свойства пар.Объекты, имеющие некорректные значения числовых свойств</xsl:with-param><xsl:with-param name="widths" select="'25 25 25 25'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="SortamentMaterialWithoutDocument"/><xsl:with-param name="caption">Сортаменты, имеющие связь с материалом без указания документа на ТУ</xsl:with-param><xsl:with-param name="widths" select="'50 50'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="SortamentWithEmptyTypoSizeValue"/><xsl:with-param name="caption">Сортаменты, содержащие типоразмеры с пустым обозначением</xsl:with-param></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="SortamentWithoutMaterials"/><xsl:with-param name="caption">Сортаменты, для которых не указан список материалов</xsl:with-param></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="PropDefWhithoutEnumItem"/><xsl:with-param name="caption">Свойства перечислимого или множественного типа, для которых не настроены списки значений</xsl:with-param></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="TypoSizeValuesWithEmptyPropValues"/><xsl:with-param name="caption">Типоразмеры сортаментов, все определяемые размеры которых имеют нулевые значения</xsl:with-param><xsl:with-param name="widths" select="'80 20'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="DuplicatesSortamentEx"/><xsl:with-param name="caption">Дубликаты экземпляров сортаментов</xsl:with-param><xsl:with-param name="widths" select="'30 30 10 30 10'"/></xsl:call-template>
<xsl:call-template name="section"><xsl:with-param name="rows" select="TypoSizeValueDuplicates"/><xsl:with-param name="caption">Дубликаты типоразмеров</xsl:with-param><xsl:with-param name="widths" select="'60 30 10'"/></xsl:call-template>
</table>
</body>
</html>
</xsl:template>

<xsl:template name="section">
<xsl:param name="rows"/>
<xsl:param name="caption"/>
<xsl:param name="widths" select="''"/>
<xsl:if test="$rows">
<tr><td class="Header"><xsl:value-of select="$caption"/></td></tr>
<tr><td class="Cell">
<table class="InternalTable">
<xsl:call-template name="columns"><xsl:with-param name="widths" select="$widths"/></xsl:call-template>
<xsl:for-each select="$rows/thead/tr"><tr><xsl:for-each select="th"><th><xsl:value-of select="."/></th></xsl:for-each></tr></xsl:for-each>
<xsl:for-each select="$rows/tr"><tr><xsl:for-each select="td"><td><xsl:value-of select="."/></td></xsl:for-each></tr></xsl:for-each>
</table>
</td></tr>
</xsl:if>
</xsl:template>

<xsl:template name="columns">
<xsl:param name="widths"/>
<xsl:if test="string-length($widths) &gt; 0">
<col width="{substring-before(concat($widths, ' '), ' ')}%"/>
<xsl:call-template name="columns"><xsl:with-param name="widths" select="substring-after($widths, ' ')"/></xsl:call-template>
</xsl:if>
</xsl:template>

</xsl:stylesheet>
