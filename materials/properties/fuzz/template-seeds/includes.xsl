<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="../../secret.xml"/>
<xsl:include href="own.xml"/>
<xsl:template match="/"><xsl:apply-templates/></xsl:template>
</xsl:stylesheet>
