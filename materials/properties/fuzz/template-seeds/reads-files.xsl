<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<p><xsl:value-of select="document('own.xml')/v"/></p>
<p><xsl:value-of select="document('../../secret.xml')/v"/></p>
<p><xsl:value-of select="document('link.xml')/v"/></p>
<p><xsl:value-of select="document('')/*/@version"/></p>
<xsl:for-each select="//Property"><b><xsl:value-of select="Name"/></b>=<xsl:value-of select="Value"/></xsl:for-each>
</xsl:template>
</xsl:stylesheet>
