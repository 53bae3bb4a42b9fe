<?xml version="1.0" encoding="UTF-8"?>
<!-- The settings document the game reads at start-up: one element per key of its data asset
     (content/Data/VornDataAsset.yaml), the game's own settings under "game". The values are the
     ones the game ships with, so an unedited server changes nothing. -->
<settings>
  <adenable>adon</adenable>
  <worldisad>on</worldisad>
  <vornadrate>100</vornadrate>
  <interstitial_delay>1.5</interstitial_delay>
  <review_store>market</review_store>
  <settings_version>1.1.0</settings_version>
  <game>
    <hint_enable>true</hint_enable>
    <interstitial_rate>30</interstitial_rate>
  </game>
</settings>
